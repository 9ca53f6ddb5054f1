/*
 * Checks plane geometry against values worked out by hand: lines, segments, circles, arcs,
 * stepping along a Bezier curve, and a spline through samples at x = 0, 1, 2 and so on. Several
 * operations are called both as static Ortho functions and as members of GLine, GCircle, GArc or
 * GRect, so the two entry points are held to the same results. The tests share no state and can
 * run in any order. Inside a test, however, output variables are reused from call to call, so an
 * expectation on a point belongs to the call just before it. The last test replaces the hand-made
 * cases with random segments and checks general properties of clipping.
 */
#include "Ortho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {
// Standard <cmath> defines no pi constant, so the tests carry their own.
constexpr double kPi = 3.14159265358979323846;

// Compares each coordinate on its own, within tol. A failure is reported at the lines in this
// helper rather than at the caller, so the text in what is needed to tell which check failed.
void ExpectPoint(const GPoint& p, double x, double y, const std::string& what, double tol = 1e-9)
{
    EXPECT_NEAR(p.x, x, tol) << what;
    EXPECT_NEAR(p.y, y, tol) << what;
}
} // namespace

// Fixes the sign conventions: for a line from o to e, GetDist is positive on the right and
// negative on the left, while IsCCW gives 1 on the left and -1 on the right. The two signs are
// opposite, so one cannot be swapped for the other.
TEST(LineTest, SignedDistanceSideAndFoot)
{
    const GPoint o(0, 0), e(1, 0);
    EXPECT_DOUBLE_EQ(Ortho::GetDist(o, e, GPoint(0, 1)), -1.0);
    EXPECT_DOUBLE_EQ(Ortho::GetDist(o, e, GPoint(0, -1)), 1.0);
    EXPECT_DOUBLE_EQ(Ortho::GetDistance(o, e, GPoint(0, -1)), 1.0);
    // The vector (4, -3) is perpendicular to (3, 4) and has length 5, so the distance is the full
    // 5. It is positive because the point lies to the right.
    EXPECT_DOUBLE_EQ(Ortho::GetDist(GPoint(0, 0), GPoint(3, 4), GPoint(4, -3)), 5.0) << "general line";
    EXPECT_EQ(Ortho::IsCCW(o, e, GPoint(0, 1)), 1);
    EXPECT_EQ(Ortho::IsCCW(o, e, GPoint(0, -1)), -1);
    // A point 1e-9 off the line counts as on it, so the side test has a tolerance and is not an
    // exact sign check.
    EXPECT_EQ(Ortho::IsCCW(o, e, GPoint(5, 1e-9)), 0);

    // The start value (7, 7) can't be mistaken for a result. It is set again before the failing
    // call because the successful one overwrites it with (1, 1).
    GPoint f(7, 7);
    EXPECT_TRUE(Ortho::FootPoint(GPoint(0, 0), GPoint(2, 2), GPoint(2, 0), &f));
    ExpectPoint(f, 1, 1, "foot on the diagonal");
    f = GPoint(7, 7);
    EXPECT_FALSE(Ortho::FootPoint(GPoint(1, 1), GPoint(1, 1), GPoint(2, 0), &f));
    ExpectPoint(f, 7, 7, "degenerate line leaves out");
    // A degenerate line has the equation 0 = 0.
    EXPECT_EQ(Ortho::IsCCW(GPoint(1, 1), GPoint(1, 1), GPoint(5, 3)), 0);
    EXPECT_TRUE(Ortho::PtOnLine(GPoint(1, 1), GPoint(1, 1), GPoint(5, 3), false));

    const GLine l(GPoint(0, 0), GPoint(3, 4));
    EXPECT_DOUBLE_EQ(l.Length(), 5.0);
    EXPECT_DOUBLE_EQ(l.Length2(), 25.0);
    // Angles run from 0 up to a full turn: a line pointing straight down gives 1.5 pi, not -pi /
    // 2.
    EXPECT_DOUBLE_EQ(GLine(GPoint(1, 1), GPoint(1, 0)).Angle(), 1.5 * kPi);
    EXPECT_DOUBLE_EQ(l.Dist(GPoint(4, -3)), 5.0);
}

// Separates two notions that are easy to confuse: Intersection works on infinite lines and yields
// a point, while Intersect works on segments and yields only yes or no.
TEST(LineTest, CrossingsAndPositions)
{
    GPoint x;
    EXPECT_FALSE(Ortho::Intersection(GPoint(0, 0), GPoint(1, 0), GPoint(0, 1), GPoint(1, 1), &x));
    EXPECT_TRUE(GLine(GPoint(0, 0), GPoint(1, 1)).Intersection(GLine(GPoint(0, 1), GPoint(1, 0)), &x));
    ExpectPoint(x, 0.5, 0.5, "diagonals");
    // The vertical line x = 0 and the horizontal line y = 3 meet at (0, 3), although the first
    // segment ends at y = 1.
    EXPECT_TRUE(Ortho::Intersection(GPoint(0, 0), GPoint(0, 1), GPoint(-1, 3), GPoint(1, 3), &x));
    ExpectPoint(x, 0, 3, "axis-parallel lines beyond the segments");

    struct Cross
    {
        const char* name;
        GPoint p0, p1, q0, q1;
        bool expected;
    };
    // Segments on one line do not count as intersecting, even when they overlap, but an end of one
    // touching the other does. A caller that cares about overlap has to test for it separately.
    const Cross crosses[] = {
        {"touching at an end", {0, 0}, {2, 0}, {1, 0}, {1, 5}, true},
        {"same line", {0, 0}, {2, 0}, {3, 0}, {4, 0}, false},
        {"overlapping on one line", {0, 0}, {2, 0}, {1, 0}, {4, 0}, false},
        {"proper crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {"lines cross beyond a segment", {0, 0}, {1, 1}, {3, 0}, {3, 5}, false},
    };
    for (const Cross& c : crosses) {
        EXPECT_EQ(Ortho::Intersect(c.p0, c.p1, c.q0, c.q1), c.expected) << c.name;
        // Exchanging the two segments must not change the answer; this also covers the member
        // version.
        EXPECT_EQ(GLine(c.q0, c.q1).Intersect(GLine(c.p0, c.p1)), c.expected) << c.name << " swapped";
    }

    struct InLine
    {
        const char* name;
        GPoint p;
        int expected;
    };
    // PtInLine returns 0 outside, 1 at p0, 2 at p1 and 3 in between. It compares along the longer
    // axis of the line only: from (0, 0) to (10, 1) that is X, so (5, 100) gives 3 despite being
    // far from the line. Combine it with a distance check to learn whether a point is really on
    // the segment.
    const InLine positions[] = {
        {"only X is looked at", {5, 100}, 3},
        {"at p0", {0, 7}, 1},
        {"at p1", {10, -3}, 2},
        {"before", {-1, 0}, 0},
        {"beyond", {11, 1}, 0},
    };
    for (const InLine& c : positions)
        EXPECT_EQ(Ortho::PtInLine(GPoint(0, 0), GPoint(10, 1), c.p), c.expected) << c.name;
    EXPECT_EQ(Ortho::PtInLine(GPoint(0, 0), GPoint(1, 10), GPoint(100, 5)), 3) << "dominant Y";

    // The last argument chooses the range: false accepts the infinite line, true only the segment
    // with its ends. Hence (20, 0) passes for false and fails for true.
    EXPECT_TRUE(Ortho::PtOnLine(GPoint(0, 0), GPoint(10, 0), GPoint(20, 0), false));
    EXPECT_FALSE(Ortho::PtOnLine(GPoint(0, 0), GPoint(10, 0), GPoint(20, 0), true));
    EXPECT_TRUE(GLine(GPoint(0, 0), GPoint(10, 0)).PtOnLine(GPoint(20, 0), false));
    EXPECT_TRUE(GLine(GPoint(0, 0), GPoint(10, 0)).PtOnLine(GPoint(10, 0), true));
    EXPECT_FALSE(GLine(GPoint(0, 0), GPoint(10, 0)).PtOnLine(GPoint(5, 0.1), true));
}

TEST(LineTest, SegmentClipping)
{
    const GRect r(0, 0, 10, 10);
    struct Case
    {
        const char* name;
        GPoint p0, p1;
        int result;
        GPoint e0, e1;
    };
    // The result is 1 when the segment was cut, 0 when it lies wholly inside and -1 when it misses
    // r. The output is written in each case, and for 0 and -1 it equals the input. In the last row
    // the line is y = 9 - x: cutting at the top first gives (-1, 10), still left of r, so a
    // further cut at x = 0 is needed to reach (0, 9).
    const Case cases[] = {
        {"through left and right", {-5, 5}, {15, 5}, 1, {0, 5}, {10, 5}},
        {"reversed keeps direction", {15, 5}, {-5, 5}, 1, {10, 5}, {0, 5}},
        {"inside", {1, 1}, {9, 2}, 0, {1, 1}, {9, 2}},
        {"on the boundary is inside", {0, 0}, {10, 0}, 0, {0, 0}, {10, 0}},
        {"outside, no shared bit", {-5, -5}, {-1, 20}, -1, {-5, -5}, {-1, 20}},
        {"outside beside a corner", {-5, 8}, {2, 15}, -1, {-5, 8}, {2, 15}},
        {"corner to corner", {-5, -5}, {15, 15}, 1, {0, 0}, {10, 10}},
        {"one end inside", {5, 5}, {5, 20}, 1, {5, 5}, {5, 10}},
        {"two moves at one end", {-2, 11}, {4, 5}, 1, {0, 9}, {4, 5}},
    };
    for (const Case& c : cases) {
        GLine out;
        EXPECT_EQ(Ortho::Clipping(r, GLine(c.p0, c.p1), &out), c.result) << c.name;
        ExpectPoint(out.p0, c.e0.x, c.e0.y, std::string(c.name) + " p0");
        ExpectPoint(out.p1, c.e1.x, c.e1.y, std::string(c.name) + " p1");
        GLine viaRect;
        EXPECT_EQ(r.Clipping(GLine(c.p0, c.p1), &viaRect), c.result) << c.name << " via GRect";
    }
    // A turned rectangle meets r through an edge; one enclosing r without an edge reaching it does not.
    EXPECT_TRUE(GRectangle(GPoint(5, -5), 10, 10, kPi / 4).Intersect(r));
    EXPECT_FALSE(GRectangle(GPoint(-100, -100), 300, 300, 0).Intersect(r));
    EXPECT_FALSE(GRectangle(GPoint(20, 20), 1, 1, 0.3).Intersect(r));
}

// Covers how many points come back and in which order, since callers pick a solution by its index.
TEST(CircleTest, IntersectionsAndTangents)
{
    GPoint out[2];
    // Touching circles return 1 but still fill both slots with the same point, so out must have
    // room for two points even then.
    EXPECT_EQ(Ortho::Intersect(GCircle(GPoint(0, 0), 1), GCircle(GPoint(2, 0), 1), out), 1);
    ExpectPoint(out[0], 1, 0, "touching");
    ExpectPoint(out[1], 1, 0, "touching twice");
    // The order follows the direction from the first centre to the second: the point to the right
    // comes first. With unit circles one apart, the crossings lie at x = 0.5 and y = -/+ sqrt(1 -
    // 0.25).
    EXPECT_EQ(GCircle(GPoint(0, 0), 1).Intersect(GCircle(GPoint(1, 0), 1), out), 2);
    ExpectPoint(out[0], 0.5, -std::sqrt(0.75), "right of the centre line first");
    ExpectPoint(out[1], 0.5, std::sqrt(0.75), "left second");
    EXPECT_EQ(Ortho::Intersect(GCircle(GPoint(0, 0), 2), GCircle(GPoint(3, 0), -2), out), 2)
        << "magnitude of a negative radius";
    ExpectPoint(out[0], 1.5, -std::sqrt(4 - 2.25), "negative radius");
    EXPECT_EQ(Ortho::Intersect(GCircle(GPoint(0, 0), 1), GCircle(GPoint(0, 0), 2), out), 0) << "concentric";
    EXPECT_EQ(Ortho::Intersect(GCircle(GPoint(0, 0), 1), GCircle(GPoint(5, 0), 1), out), 0) << "apart";
    EXPECT_EQ(Ortho::Intersect(GCircle(GPoint(0, 0), 5), GCircle(GPoint(1, 0), 1), out), 0) << "nested";

    // Crossings are ordered along the direction of the line. At y = 3 a radius of 5 gives x = -4
    // and 4, so a line running towards +X meets -4 first and a line running towards -X meets 4
    // first.
    EXPECT_EQ(GCircle(GPoint(0, 0), 5).Intersect(GLine(GPoint(-10, 3), GPoint(10, 3)), out), 2);
    ExpectPoint(out[0], -4, 3, "line first crossing");
    ExpectPoint(out[1], 4, 3, "line second crossing");
    EXPECT_EQ(GCircle(GPoint(0, 0), 5).Intersect(GLine(GPoint(20, 3), GPoint(10, 3)), out), 2)
        << "infinite line";
    ExpectPoint(out[0], 4, 3, "reversed line first crossing");
    EXPECT_EQ(GCircle(GPoint(0, 0), 5).Intersect(GLine(GPoint(0, 6), GPoint(1, 6)), out), 0);
    EXPECT_EQ(GCircle(GPoint(0, 0), 5).Intersect(GLine(GPoint(1, 1), GPoint(1, 1)), out), 0) << "degenerate";

    // Tangent points from a distance d lie r * r / d along the axis from the centre, here 1 / 2. A
    // point on the circle is its own tangent point and is written twice; a point inside has none
    // and gives false.
    EXPECT_TRUE(GCircle(GPoint(0, 0), 1).Tangent(GPoint(2, 0), out));
    ExpectPoint(out[0], 0.5, -std::sqrt(0.75), "first tangent point");
    ExpectPoint(out[1], 0.5, std::sqrt(0.75), "second tangent point");
    EXPECT_TRUE(Ortho::Tangent(GCircle(GPoint(0, 0), 1), GPoint(1, 0), out));
    ExpectPoint(out[0], 1, 0, "point on the circle");
    ExpectPoint(out[1], 1, 0, "point on the circle twice");
    EXPECT_FALSE(Ortho::Tangent(GCircle(GPoint(0, 0), 1), GPoint(0.5, 0), out));

    const GCircle c(GPoint(1, 1), 2);
    // The nearest point comes first, the farthest second. From (1, 5) the centre is 4 away and the
    // radius is 2, so the feet are (1, 3) and (1, -1).
    EXPECT_EQ(c.FootPoint(GPoint(1, 5), out), 2);
    ExpectPoint(out[0], 1, 3, "nearest");
    ExpectPoint(out[1], 1, -1, "farthest");
    // At the centre every direction is equally near, so a single point is returned, the one in the
    // +X direction.
    EXPECT_EQ(c.FootPoint(GPoint(1, 1), out), 1);
    ExpectPoint(out[0], 3, 1, "at the centre");
    EXPECT_TRUE(c.Contains(GPoint(3, 1)));
    EXPECT_FALSE(c.Contains(GPoint(3.01, 1)));
    // The distance is measured to the circle line and has no sign: 4 - 2 gives 2 outside, and at
    // the centre it is the radius, again 2.
    EXPECT_DOUBLE_EQ(c.Distance(GPoint(1, 5)), 2.0);
    EXPECT_DOUBLE_EQ(Ortho::Distance(c, GPoint(1, 1)), 2.0);
}

TEST(CircleTest, Constructions)
{
    GPoint c;
    EXPECT_TRUE(Ortho::CircleCenter(GPoint(1, 0), GPoint(0, 1), GPoint(-1, 0), &c));
    ExpectPoint(c, 0, 0, "three points");
    EXPECT_FALSE(Ortho::CircleCenter(GPoint(0, 0), GPoint(1, 1), GPoint(2, 2), &c)) << "collinear";
    EXPECT_FALSE(Ortho::CircleCenter(GPoint(0, 0), GPoint(0, 0), GPoint(2, 2), &c)) << "coincident";

    GPoint two[2];
    // The centres lie on the perpendicular through the middle of the chord, at sqrt(r * r - 1) = 1
    // from it, the right one first. A radius of 0.5 is shorter than half the chord, so no circle
    // fits and the count is 0.
    EXPECT_EQ(Ortho::CircleCenter(GPoint(0, 0), GPoint(2, 0), std::sqrt(2.0), two), 2);
    ExpectPoint(two[0], 1, -1, "right centre");
    ExpectPoint(two[1], 1, 1, "left centre");
    EXPECT_EQ(Ortho::CircleCenter(GPoint(0, 0), GPoint(2, 0), 0.5, two), 0);

    GCircle k;
    EXPECT_TRUE(Ortho::MakeCircle(GPoint(0, 0), GPoint(4, 0), GPoint(2, 2), &k));
    ExpectPoint(k.pt, 2, 0, "circle through three points");
    EXPECT_NEAR(k.r, 2, 1e-12);
    EXPECT_FALSE(Ortho::MakeCircle(GPoint(0, 0), GPoint(1, 0), GPoint(2, 0), &k));
    // The sign of the radius selects one of the two centres: positive takes the right one,
    // negative the left one. The stored radius is the magnitude, so the choice can't be read back
    // from k.r.
    EXPECT_TRUE(Ortho::MakeCircle(GPoint(0, 0), GPoint(2, 0), std::sqrt(2.0), &k));
    ExpectPoint(k.pt, 1, -1, "positive radius takes the first centre");
    EXPECT_TRUE(Ortho::MakeCircle(GPoint(0, 0), GPoint(2, 0), -std::sqrt(2.0), &k));
    ExpectPoint(k.pt, 1, 1, "negative radius takes the second centre");
    EXPECT_NEAR(k.r, std::sqrt(2.0), 1e-12);
    EXPECT_FALSE(Ortho::MakeCircle(GPoint(0, 0), GPoint(5, 0), 1, &k));

    // For a right triangle the inradius is (3 + 4 - 5) / 2 = 1, and with the right angle at the
    // origin the centre is (1, 1).
    EXPECT_TRUE(Ortho::Incircle(GPoint(0, 0), GPoint(3, 0), GPoint(0, 4), &k));
    ExpectPoint(k.pt, 1, 1, "incircle of the 3-4-5 triangle");
    EXPECT_NEAR(k.r, 1, 1e-12);
    EXPECT_FALSE(Ortho::Incircle(GPoint(1, 1), GPoint(1, 1), GPoint(1, 1), &k));
}

// Builds arcs from a point on them, a sweep, a centre or a radius. A positive centerAngle runs
// counter-clockwise, a negative one clockwise.
TEST(ArcTest, Constructions)
{
    struct Case
    {
        const char* name;
        GPoint through;
        double sweep;
    };
    // Both arcs share their end points and circle, so only the through point can decide the sign
    // of the sweep.
    const Case cases[] = {{"through the top", {0, 1}, kPi}, {"through the bottom", {0, -1}, -kPi}};
    for (const Case& c : cases) {
        GArc a;
        // ASSERT rather than EXPECT, because the fields of a are read next and mean nothing if the
        // construction failed. It leaves the whole test, not just this case.
        ASSERT_TRUE(Ortho::MakeArc(GPoint(1, 0), GPoint(-1, 0), c.through, &a)) << c.name;
        ExpectPoint(a.pt, 0, 0, c.name);
        EXPECT_NEAR(a.r, 1, 1e-12) << c.name;
        EXPECT_NEAR(a.startAngle, 0, 1e-12) << c.name;
        EXPECT_NEAR(a.centerAngle, c.sweep, 1e-12) << c.name;
    }
    GArc a;
    EXPECT_FALSE(Ortho::MakeArc(GPoint(0, 0), GPoint(2, 0), GPoint(1, 0), &a));
    // A short arc whose middle lies within the side tolerance of its chord keeps its direction.
    const double d = 2e-6;
    // Points on a circle of radius 5 about (0, 5), whose lowest point is the origin. At d = 2e-6
    // the middle is only about 1e-11 away from the chord, far too close for a side test of the
    // chord to give the direction.
    const auto on = [](double t) { return GPoint(5 * std::cos(t), 5 + 5 * std::sin(t)); };
    ASSERT_TRUE(Ortho::MakeArc(on(-kPi / 2 + d), on(-kPi / 2 - d), on(-kPi / 2), &a));
    EXPECT_NEAR(a.centerAngle, -2 * d, 1e-9) << "short clockwise arc";
    ASSERT_TRUE(Ortho::MakeArc(on(-kPi / 2 - d), on(-kPi / 2 + d), on(-kPi / 2), &a));
    EXPECT_NEAR(a.centerAngle, 2 * d, 1e-9) << "short counter-clockwise arc";

    // The radius follows from the chord and sweep: 2 / (2 * sin(pi / 4)) = sqrt(2). Seen from the
    // centre (1, -1), the start (0, 0) lies in direction (-1, 1), which is 0.75 pi.
    EXPECT_TRUE(Ortho::MakeArcA(GPoint(0, 0), GPoint(2, 0), -kPi / 2, &a));
    ExpectPoint(a.pt, 1, -1, "arc by sweep centre");
    EXPECT_NEAR(a.r, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(a.startAngle, 0.75 * kPi, 1e-12);
    GPoint s, e;
    a.GetPoints(&s, &e);
    ExpectPoint(s, 0, 0, "start back");
    ExpectPoint(e, 2, 0, "end back");
    struct Sweep
    {
        const char* name;
        double sweep;
        GPoint centre;
    };
    // The centre changes sides both with the direction and when the sweep passes half a turn. A
    // quarter counter-clockwise has it on the left at (1, 1), three quarters on the right at (1,
    // -1), and a half turn puts it on the chord itself.
    const Sweep sweeps[] = {
        {"quarter ccw", kPi / 2, {1, 1}},
        {"three quarters ccw", 1.5 * kPi, {1, -1}},
        {"three quarters cw", -1.5 * kPi, {1, 1}},
        {"half", kPi, {1, 0}},
    };
    for (const Sweep& c : sweeps) {
        ASSERT_TRUE(Ortho::MakeArcA(GPoint(0, 0), GPoint(2, 0), c.sweep, &a)) << c.name;
        ExpectPoint(a.pt, c.centre.x, c.centre.y, c.name);
        a.GetPoints(&s, &e);
        ExpectPoint(e, 2, 0, std::string(c.name) + " reaches the end");
    }
    EXPECT_FALSE(Ortho::MakeArcA(GPoint(0, 0), GPoint(2, 0), 0, &a));

    // The last argument asks for counter-clockwise. With false, going from (1, 0) to (0, 1) takes
    // the long way round, -1.5 pi.
    EXPECT_TRUE(Ortho::MakeArcC(GPoint(1, 0), GPoint(0, 1), GPoint(0, 0), &a, false));
    EXPECT_NEAR(a.centerAngle, -1.5 * kPi, 1e-12);
    // Centre and direction are chosen independently: the radius sign picks the centre, the flag
    // picks the direction. About the right centre the start is at 135 degrees and the end at 45,
    // so counter-clockwise needs 270 degrees.
    EXPECT_TRUE(Ortho::MakeArcR(GPoint(0, 0), GPoint(2, 0), std::sqrt(2.0), &a, true));
    ExpectPoint(a.pt, 1, -1, "radius given, right centre");
    EXPECT_NEAR(a.centerAngle, 1.5 * kPi, 1e-12) << "counter-clockwise about the right centre";
    EXPECT_TRUE(Ortho::MakeArcR(GPoint(0, 0), GPoint(2, 0), -std::sqrt(2.0), &a, true));
    ExpectPoint(a.pt, 1, 1, "radius given, left centre");
    EXPECT_NEAR(a.r, std::sqrt(2.0), 1e-12);
    EXPECT_FALSE(Ortho::MakeArcR(GPoint(0, 0), GPoint(5, 0), 1, &a, true));
}

// Covers angles brought into one turn, bounding boxes and the difference between lying in an arc's
// sector and lying on the arc.
TEST(ArcTest, AnglesAreaAndMembership)
{
    GArc a(GPoint(0, 0), 1, 0, -kPi / 2);
    EXPECT_DOUBLE_EQ(a.EndAngle(), 1.5 * kPi);
    EXPECT_FALSE(a.IsCCW());
    // Reversing swaps start and end and negates the sweep, so the same points are covered: 0 to
    // -pi / 2 becomes 1.5 pi with a sweep of +pi / 2.
    a.ChangeDirection();
    EXPECT_DOUBLE_EQ(a.startAngle, 1.5 * kPi);
    EXPECT_DOUBLE_EQ(a.centerAngle, kPi / 2);
    EXPECT_DOUBLE_EQ(a.Length(), kPi / 2);

    GRect r;
    GArc(GPoint(0, 0), 1, 0, kPi / 2).GetArea(&r);
    ExpectPoint(r.p0, 0, 0, "quarter area p0");
    ExpectPoint(r.p1, 1, 1, "quarter area p1");
    // The ends alone don't give the box. This arc runs from 45 to 225 degrees and passes the top
    // (1, 3) and the left extreme (-1, 1), which set the upper y and lower x; the end points set
    // the other two limits.
    GArc(GPoint(1, 1), 2, kPi / 4, kPi).GetArea(&r);
    ExpectPoint(r.p0, 1 - 2, 1 - std::sqrt(2.0), "half arc area p0");
    ExpectPoint(r.p1, 1 + std::sqrt(2.0), 3, "half arc area p1");
    // A full turn holds every direction, so its area is the circle's square.
    GArc(GPoint(0, 0), 1, 0, 2 * kPi).GetArea(&r);
    ExpectPoint(r.p0, -1, -1, "full turn p0");
    ExpectPoint(r.p1, 1, 1, "full turn p1");

    const GArc q(GPoint(0, 0), 2, 0, kPi / 2);
    GPoint m;
    q.GetMidPoint(&m);
    ExpectPoint(m, std::sqrt(2.0), std::sqrt(2.0), "mid point");
    EXPECT_DOUBLE_EQ(q.GetMidAngle(), kPi / 4);
    // PtInArc looks at the direction from the centre only, so (5, 5) passes on an arc of radius 2.
    // PtOnArc requires the radius to match as well.
    EXPECT_TRUE(q.PtInArc(GPoint(5, 5))) << "distance is not looked at";
    EXPECT_FALSE(q.PtInArc(GPoint(-1, 1)));
    EXPECT_TRUE(q.PtInArc(GPoint(2, 1e-9))) << "end point within the tolerance";
    EXPECT_TRUE(q.PtOnArc(GPoint(std::sqrt(2.0), std::sqrt(2.0))));
    EXPECT_FALSE(q.PtOnArc(GPoint(5, 5)));
    EXPECT_FALSE(Ortho::PtOnArc(q, GPoint(0, -2)));
    // Angles are compared modulo a full turn, so callers need not bring them into range first.
    EXPECT_TRUE(q.AngleInArc(2 * kPi + 0.1));
    EXPECT_TRUE(GArc(GPoint(0, 0), 1, 1, -2 * kPi).AngleInArc(3)) << "full clockwise turn";
}

// GetPoint moves forward one step per call and returns the number of points still to come; 0
// therefore marks the end point, which has been written too, and not a failed call.
TEST(BezierTest, StepsToTheEndPoint)
{
    const GPoint p[4] = {GPoint(0, 0), GPoint(0, 3), GPoint(3, 3), GPoint(3, 0)};
    // The constructor's 2 yields four steps here, while Begin below takes 10 and yields ten. The
    // two arguments are not interchangeable.
    GBezierPoint b(p, 2);
    const double ts[3] = {0.25, 0.5, 0.75};
    for (int k = 0; k < 3; ++k) {
        GPoint q;
        EXPECT_EQ(b.GetPoint(&q), 3 - k) << "step " << k;
        const double t = ts[k], u = 1 - t;
        // Bernstein form with the zero control coordinates dropped. At t = 0.5 this gives x =
        // 1.125 + 0.375 = 1.5 and y = 1.125 + 1.125 = 2.25.
        const double x = 3 * t * t * u * 3 + t * t * t * 3;
        const double y = 3 * t * u * u * 3 + 3 * t * t * u * 3;
        ExpectPoint(q, x, y, "interior point " + std::to_string(k));
    }
    GPoint q;
    EXPECT_EQ(b.GetPoint(&q), 0);
    ExpectPoint(q, 3, 0, "end point");
    GBezierPoint copy = b;
    // The copied stepper has already reached its end, so Begin must restart it before it can give
    // points again.
    copy.Begin(p, 10);
    int steps = 0;
    // The call that returns 0 ends the loop uncounted, although it delivers the end point. A
    // drawing loop of this shape has to handle that last point after the loop.
    while (copy.GetPoint(&q) > 0)
        ++steps;
    EXPECT_EQ(steps, 9) << "ten steps give nine interior points";
}

// Covers evaluation between, at and beyond the samples, then ownership on copying, and finally the
// cases with one sample or none.
TEST(SplineTest, NaturalSplineAndCopies)
{
    double y[3] = {0, 1, 0};
    GSimpleSpline s;
    s.init(y, 3);
    EXPECT_DOUBLE_EQ(s.culc(1), 1.0);
    EXPECT_DOUBLE_EQ(s.culc(0), 0.0);
    EXPECT_DOUBLE_EQ(s.culc(2), 0.0);
    for (double t : {0.1, 0.5, 0.9, 1.5})
        EXPECT_NEAR(s.culc(1 - t), s.culc(1 + t), 1e-12) << "symmetric at " << t;
    // Natural end: the second derivative vanishes at x = 0.
    const double h = 1e-4;
    // The difference quotient gives the second derivative at h, not at 0. On the first piece the
    // curve is 1.5x - 0.5x^3, so the value is -3h = -3e-4, which is why the tolerance is 1e-3 and
    // not smaller.
    EXPECT_NEAR((s.culc(2 * h) - 2 * s.culc(h) + s.culc(0)) / (h * h), 0.0, 1e-3);

    double lin[4] = {1, 3, 5, 7};
    GSimpleSpline l;
    l.init(lin, 4);
    EXPECT_NEAR(l.culc(2.5), 6.0, 1e-12) << "straight samples stay straight";
    EXPECT_NEAR(l.culc(-1), -1.0, 1e-12) << "continued before the start";

    // Copies own their arrays: both stay usable after the other goes.
    GSimpleSpline copy;
    {
        // Exercises the copy constructor and then assignment. tmp is destroyed at the end of the
        // block, so an array shared with copy would be gone before the next evaluation.
        GSimpleSpline tmp(s);
        copy = tmp;
    }
    EXPECT_DOUBLE_EQ(copy.culc(1), 1.0);
    s.clear();
    EXPECT_DOUBLE_EQ(copy.culc(1), 1.0);
    EXPECT_EQ(s.Count(), 0);

    GSimpleSpline one;
    double single = 4;
    one.init(&single, 1);
    EXPECT_DOUBLE_EQ(one.culc(3), 4.0) << "one sample is a constant";
    EXPECT_DOUBLE_EQ(GSimpleSpline().culc(1), 0.0) << "no samples";
}

// Checks clipping by its properties instead of fixed answers: the result lies in r and on the
// input, keeps its direction and loses no part that is inside.
TEST(LineTest, SegmentClippingProperty)
{
    // The fixed seed makes runs of one build repeat, so a trial number in a failure message leads
    // back to the same case.
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> u(-10, 10);
    int clipped = 0;
    for (int trial = 0; trial < 5000; ++trial) {
        const GRect r(u(gen), u(gen), u(gen), u(gen));
        const GLine s(GPoint(u(gen), u(gen)), GPoint(u(gen), u(gen)));
        GLine out;
        const int result = Ortho::Clipping(r, s, &out);
        const std::string name = "trial " + std::to_string(trial);
        const auto inRect = [&r](const GPoint& p) {
            return p.x >= r.p0.x - 1e-9 && p.x <= r.p1.x + 1e-9 && p.y >= r.p0.y - 1e-9 &&
                   p.y <= r.p1.y + 1e-9;
        };
        if (result == 1) {
            ++clipped;
            // The 1e-9 margin in inRect allows for rounding in the computed cut points.
            EXPECT_TRUE(inRect(out.p0) && inRect(out.p1)) << name << " ends inside";
            EXPECT_LT(Ortho::GetDistance(s.p0, s.p1, out.p0), 1e-9) << name << " p0 on the input";
            EXPECT_LT(Ortho::GetDistance(s.p0, s.p1, out.p1), 1e-9) << name << " p1 on the input";
            // Same direction, and within the input's extent.
            EXPECT_GE((out.p1 - out.p0).x * (s.p1 - s.p0).x + (out.p1 - out.p0).y * (s.p1 - s.p0).y, -1e-9)
                << name;
            EXPECT_LE(out.Length(), s.Length() + 1e-9) << name;
        } else {
            // Exact equality is intended here: without a cut the ends are passed through, not
            // recomputed.
            EXPECT_EQ(out.p0, s.p0) << name << " out is the input";
            EXPECT_EQ(out.p1, s.p1) << name << " out is the input";
        }
        // Samples of the input well inside r are kept, samples outside are not.
        for (int k = 0; k <= 50; ++k) {
            const GPoint q(s.p0.x + (s.p1.x - s.p0.x) * k / 50, s.p0.y + (s.p1.y - s.p0.y) * k / 50);
            // Samples within 1e-6 of an edge are left out, since rounding could put them on either
            // side and make the checks below fail by chance.
            const bool deep =
                q.x > r.p0.x + 1e-6 && q.x < r.p1.x - 1e-6 && q.y > r.p0.y + 1e-6 && q.y < r.p1.y - 1e-6;
            if (result == -1) {
                EXPECT_FALSE(deep) << name << " sample " << k << " inside but rejected";
            } else if (deep) {
                // q lies between the clipped ends.
                EXPECT_LT(Ortho::GetDistance(out.p0, q) + Ortho::GetDistance(out.p1, q), out.Length() + 1e-7)
                    << name << " sample " << k << " kept";
            }
            if (result == 0) {
                EXPECT_TRUE(inRect(q)) << name << " wholly inside";
            }
        }
    }
    // Guards the test itself: if hardly any segment were cut, the checks for result 1 would seldom
    // run and the test would pass without proving much.
    EXPECT_GT(clipped, 500);
}
