/*
 * Checks cuts of segments, circles and arcs by axis-parallel lines, and clipping of circles, arcs,
 * ellipses and polylines to a rectangle. Fixed cases pin down return codes, order and output.
 * Randomised cases sample both sides: output must lie in the rectangle and on the input, and input
 * well inside the rectangle must be found in the output. Polylines are first split into segments
 * and arcs so that distances can be measured. In the clipping tests -1 means nothing is inside, 0
 * means wholly inside with the output left alone, and a positive result means that something was
 * written.
 */
#include "Ortho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Default slack of InRect, for points computed through sines and cosines.
constexpr double kTol = 1e-7;

void ExpectPoint(const GPoint& p, double x, double y, const std::string& what, double tol = 1e-9)
{
    EXPECT_NEAR(p.x, x, tol) << what;
    EXPECT_NEAR(p.y, y, tol) << what;
}

// Takes p0 as the low corner and p1 as the high one; points on the border count as inside.
bool InRect(const GRect& r, const GPoint& p, double tol = kTol)
{
    return p.x >= r.p0.x - tol && p.x <= r.p1.x + tol && p.y >= r.p0.y - tol && p.y <= r.p1.y + tol;
}

// The margin leaves out points close to the border, where rounding could decide either way whether
// they are kept.
bool StrictlyIn(const GRect& r, const GPoint& p, double margin)
{
    return p.x > r.p0.x + margin && p.x < r.p1.x - margin && p.y > r.p0.y + margin && p.y < r.p1.y - margin;
}

// Offset of angle a from start along a sweep of the given sign, in [0, 2 pi).
double Along(double start, double sweep, double a)
{
    // A clockwise sweep is mirrored, so the offset grows along the arc in both directions: start
    // 0, sweep -pi and a = -pi / 2 give pi / 2.
    return Ortho::angleIn2Pai((sweep < 0 ? -1 : 1) * (a - start));
}

bool OnSweep(double start, double sweep, double a, double tol)
{
    // From a full turn on, every angle is covered, and the offset, which stays below 2 pi, need
    // not be compared.
    if (std::fabs(sweep) >= 2 * kPi)
        return true;
    const double o = Along(start, sweep, a);
    // An angle a rounding error before the start wraps to just under 2 pi, so the second test
    // accepts it as the start.
    return o <= std::fabs(sweep) + tol || o >= 2 * kPi - tol;
}

// The four values come in no particular order, while InRect and StrictlyIn read p0 as the low
// corner, so the tests rely on GRect to sort them.
GRect RandomRect(std::mt19937& gen)
{
    std::uniform_real_distribution<double> u(-6, 6);
    return GRect(u(gen), u(gen), u(gen), u(gen));
}

// Distance from p to the segment ab.
double SegmentDistance(const GPoint& a, const GPoint& b, const GPoint& p)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // A segment of zero length is measured as its single point, which avoids dividing by zero.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    // Beyond either end, the nearest point is that end.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// If the direction from the centre to p falls within the arc, the distance is the radial
// difference; otherwise the nearer end counts.
double ArcDistance(const GArc& a, const GPoint& p)
{
    if (a.AngleInArc(Ortho::GetAngle(a.pt, p)))
        return std::fabs(Ortho::GetDistance(a.pt, p) - a.r);
    GPoint s, e;
    a.GetPoints(&s, &e);
    return std::min(Ortho::GetDistance(s, p), Ortho::GetDistance(e, p));
}

// The pieces of an open polyline: straight segments and arcs, by vertex types.
struct Pieces
{
    std::vector<GLine> lines;
    std::vector<GArc> arcs;
    double Distance(const GPoint& p) const
    {
        // Without any piece the distance stays 1e300, so a check against an empty output fails
        // instead of passing unnoticed.
        double d = 1e300;
        for (const GLine& l : lines)
            d = std::min(d, SegmentDistance(l.p0, l.p1, p));
        for (const GArc& a : arcs)
            d = std::min(d, ArcDistance(a, p));
        return d;
    }
    // Gives per + 1 points for each piece, both ends included.
    std::vector<GPoint> Samples(int per) const
    {
        std::vector<GPoint> s;
        for (const GLine& l : lines)
            for (int k = 0; k <= per; ++k)
                s.push_back(
                    GPoint(l.p0.x + (l.p1.x - l.p0.x) * k / per, l.p0.y + (l.p1.y - l.p0.y) * k / per));
        for (const GArc& a : arcs)
            for (int k = 0; k <= per; ++k) {
                // centerAngle carries its sign, so clockwise arcs are followed in their own
                // direction.
                const double t = a.startAngle + a.centerAngle * k / per;
                s.push_back(GPoint(a.pt.x + a.r * std::cos(t), a.pt.y + a.r * std::sin(t)));
            }
        return s;
    }
};

Pieces OpenPieces(const GPolyline& p)
{
    Pieces out;
    const int n = p.Count();
    // Each vertex is also entered as a segment of zero length, so that a run of a single vertex
    // still counts when distances are measured.
    for (int i = 0; i < n; ++i)
        out.lines.push_back(GLine(*p.Get(i), *p.Get(i)));
    for (int i = 1; i < n; ++i) {
        const unsigned char t = p.GetType(i);
        // Type 0 draws a straight line from the vertex before it. A 1 followed by a 2 is the
        // middle and the end of an arc. Type 3 starts a new run and adds no piece.
        if (t == 0)
            out.lines.push_back(GLine(*p.Get(i - 1), *p.Get(i)));
        else if (t == 1 && i + 1 < n && p.GetType(i + 1) == 2) {
            GArc a;
            // The arguments are start, end and then middle. If no arc can be made, only the
            // vertices already entered remain.
            if (Ortho::MakeArc(*p.Get(i - 1), *p.Get(i + 1), *p.Get(i), &a))
                out.arcs.push_back(a);
        }
    }
    return out;
}
} // namespace

TEST(CutTest, SegmentsCirclesArcs)
{
    const GLine diag(GPoint(0, 0), GPoint(10, 10));
    // result is 0 for no cut, 1 or 2 for a cut at the first or second end, and 3 for one between
    // them.
    struct Case
    {
        const char* name;
        double v;
        int result;
        GPoint p;
    };
    const Case cases[] = {
        {"inside", 5, 3, {5, 5}},
        {"first end", 0, 1, {0, 0}},
        {"second end", 10, 2, {10, 10}},
        {"beyond", 11, 0, {}},
    };
    // On the diagonal x equals y, so the same table serves the horizontal and the vertical cut.
    for (const Case& c : cases) {
        GPoint x;
        EXPECT_EQ(Ortho::CutH(c.v, diag, &x), c.result) << c.name;
        if (c.result)
            ExpectPoint(x, c.p.x, c.p.y, c.name);
        GPoint y;
        EXPECT_EQ(Ortho::CutV(c.v, diag, &y), c.result) << c.name << " vertical";
        if (c.result)
            ExpectPoint(y, c.p.x, c.p.y, std::string(c.name) + " vertical");
    }
    GPoint x;
    // A segment lying on the line itself reports its first end.
    EXPECT_EQ(Ortho::CutH(3, GLine(GPoint(1, 3), GPoint(5, 3)), &x), 1);
    ExpectPoint(x, 1, 3, "horizontal segment on the line");
    EXPECT_EQ(Ortho::CutH(4, GLine(GPoint(1, 3), GPoint(5, 3)), &x), 0);
    EXPECT_EQ(Ortho::CutV(2, GLine(GPoint(0, 0), GPoint(4, 8)), &x), 3);
    ExpectPoint(x, 2, 4, "vertical cut");

    GPoint two[2];
    // Radius 5 cut at distance 3 gives the whole coordinates 3 and 4. The order of the two points
    // is part of the check: left to right below the centre, right to left above it.
    const GCircle c(GPoint(0, 0), 5);
    ASSERT_EQ(Ortho::CutH(-3, c, two), 2);
    ExpectPoint(two[0], -4, -3, "below first");
    ExpectPoint(two[1], 4, -3, "below second");
    ASSERT_EQ(Ortho::CutH(3, c, two), 2);
    ExpectPoint(two[0], 4, 3, "above first");
    ExpectPoint(two[1], -4, 3, "above second");
    // A tangent line returns 1 but still fills both entries with the touching point.
    ASSERT_EQ(Ortho::CutH(5, c, two), 1);
    ExpectPoint(two[0], 0, 5, "touch");
    ExpectPoint(two[1], 0, 5, "touch twice");
    EXPECT_EQ(Ortho::CutH(6, c, two), 0);
    ASSERT_EQ(Ortho::CutV(3, c, two), 2);
    ExpectPoint(two[0], 3, 4, "right first");
    ExpectPoint(two[1], 3, -4, "right second");
    ASSERT_EQ(Ortho::CutV(-3, c, two), 2);
    ExpectPoint(two[0], -3, -4, "left first");

    // The arc's crossings come in the order the arc reaches them.
    const GArc ccw(GPoint(0, 0), 5, kPi / 4, kPi);
    // (4, 3) lies at about 0.64 radians, before the arc's start at pi / 4, about 0.79, so it is
    // dropped.
    ASSERT_EQ(Ortho::CutH(3, ccw, two), 1);
    ExpectPoint(two[0], -4, 3, "only the left crossing lies on the arc");
    const GArc lower(GPoint(0, 0), 5, kPi, kPi);
    ASSERT_EQ(Ortho::CutH(-3, lower, two), 2);
    ExpectPoint(two[0], -4, -3, "counter-clockwise order");
    ExpectPoint(two[1], 4, -3, "counter-clockwise order");
    // The same lower half circle run the other way; the crossings must swap places.
    const GArc lowerCw(GPoint(0, 0), 5, 0, -kPi);
    ASSERT_EQ(Ortho::CutH(-3, lowerCw, two), 2);
    ExpectPoint(two[0], 4, -3, "clockwise order");
    ExpectPoint(two[1], -4, -3, "clockwise order");
    // The right half, run upwards from the bottom, so the lower crossing comes first.
    ASSERT_EQ(Ortho::CutV(3, GArc(GPoint(0, 0), 5, -kPi / 2, kPi), two), 2);
    ExpectPoint(two[0], 3, -4, "vertical arc cut");
}

TEST(ClipTest, CirclesAndArcs)
{
    const GRect r(0, 0, 10, 10);
    GArc out[5];
    EXPECT_EQ(Ortho::Clipping(r, GCircle(GPoint(5, 5), 2), out), 0) << "inside";
    // The curve is clipped, not the disc: a circle that surrounds r has no part of its line in it.
    EXPECT_EQ(r.Clipping(GCircle(GPoint(5, 5), 100), out), -1) << "all corners inside the circle";
    EXPECT_EQ(Ortho::Clipping(r, GCircle(GPoint(20, 5), 2), out), -1) << "beyond the right side";
    // Centred on a corner of r, only the quarter from 0 to pi / 2 is inside.
    ASSERT_EQ(Ortho::Clipping(r, GCircle(GPoint(0, 0), 5), out), 1);
    EXPECT_NEAR(out[0].startAngle, 0, 1e-12);
    EXPECT_NEAR(out[0].centerAngle, kPi / 2, 1e-12);
    EXPECT_NEAR(out[0].r, 5, 1e-12);
    // A circle crossing all four edges twice leaves four corner arcs.
    ASSERT_EQ(Ortho::Clipping(r, GCircle(GPoint(5, 5), 6), out), 4);
    // The edges are 5 from the centre and the corners about 7.07, so a circle of radius 6 is
    // outside at the middle of each edge and inside near each corner.
    for (int i = 0; i < 4; ++i) {
        GPoint s, e;
        out[i].GetPoints(&s, &e);
        EXPECT_TRUE(InRect(r, s) && InRect(r, e)) << "corner arc " << i;
        EXPECT_GT(out[i].centerAngle, 0) << "counter-clockwise " << i;
    }

    GArc untouched[4];
    // A recognisable value in the output shows whether a result of 0 leaves it alone.
    untouched[0] = GArc(GPoint(9, 9), 9, 9, 9);
    EXPECT_EQ(Ortho::Clipping(r, GArc(GPoint(0, 0), 5, 0.2, 0.5), untouched), 0) << "inside one section";
    EXPECT_EQ(untouched[0].r, 9) << "out untouched";
    EXPECT_EQ(Ortho::Clipping(r, GArc(GPoint(0, 0), 5, kPi, kPi / 2), out), -1) << "outside";

    // The half circle above Y = 0 about (5, 0), radius 6: cut by the left and right edges.
    ASSERT_EQ(Ortho::Clipping(r, GArc(GPoint(5, 0), 6, 0, kPi), out), 1);
    // The right edge x = 10 is met where the cosine is 5 / 6, at about 0.586. The left edge
    // mirrors it, which leaves a sweep of about 1.97.
    EXPECT_NEAR(out[0].startAngle, std::acos(5.0 / 6), 1e-12);
    EXPECT_NEAR(out[0].centerAngle, kPi - 2 * std::acos(5.0 / 6), 1e-12);
    ASSERT_EQ(r.Clipping(GArc(GPoint(5, 0), 6, kPi, -kPi), out), 1) << "clockwise";
    // A clockwise arc keeps its direction: its section begins at the larger angle and has a
    // negative sweep.
    EXPECT_NEAR(out[0].startAngle, kPi - std::acos(5.0 / 6), 1e-12) << "starts at its counter-clockwise end";
    EXPECT_NEAR(out[0].centerAngle, -(kPi - 2 * std::acos(5.0 / 6)), 1e-12);

    // An arc of nearly the whole circle about the centre whose gap lies inside a
    // corner section: five parts, in order along the arc.
    const GArc most(GPoint(5, 5), 6, kPi / 4 + 0.05, 2 * kPi - 0.1);
    // The gap of 0.1 is centred on pi / 4 and splits the upper right corner section in two, hence
    // five parts. Without a count the call writes at most four.
    EXPECT_EQ(Ortho::Clipping(r, most, out), 4) << "room for four writes four";
    ASSERT_EQ(Ortho::Clipping(r, most, out, 5), 5);
    for (int i = 0; i < 5; ++i) {
        // The order is judged by the offset from the arc's start, since raw angles may drop back
        // when they pass 2 pi.
        const double o = Along(most.startAngle, most.centerAngle, out[i].startAngle);
        if (i > 0) {
            EXPECT_GT(o, Along(most.startAngle, most.centerAngle, out[i - 1].startAngle)) << "order " << i;
        }
    }
    EXPECT_NEAR(out[0].startAngle, most.startAngle, 1e-12) << "first part starts with the arc";
    // A full turn covers the circle's section, split where the arc begins.
    ASSERT_EQ(Ortho::Clipping(r, GArc(GPoint(0, 0), 5, 1, 2 * kPi), out), 2);
    // The section from 0 to pi / 2 is split at angle 1, where the arc begins: first the part from
    // 1 on, then the part that leads back to 1.
    EXPECT_NEAR(out[0].startAngle, 1, 1e-12);
    EXPECT_NEAR(out[0].centerAngle, kPi / 2 - 1, 1e-12);
    EXPECT_NEAR(out[1].startAngle, 0, 1e-12);
    EXPECT_NEAR(out[1].centerAngle, 1, 1e-12);
}

TEST(ClipTest, EllipsesAndEllipticArcs)
{
    const GRect r(0, 0, 10, 10);
    GEllipseArc out[5];
    EXPECT_EQ(Ortho::Clipping(r, GEllipse(GPoint(5, 5), 3, 2, 0.4), out), 0);
    // The ellipse surrounds r, so none of its line is inside.
    EXPECT_EQ(Ortho::Clipping(r, GEllipse(GPoint(5, 5), 100, 80, 0.4), out), -1);
    EXPECT_EQ(Ortho::Clipping(r, GEllipse(GPoint(-20, 5), 3, 2, 0), out), -1);
    // With its centre on the corner and its axes along the edges, a quarter remains, just as for
    // the circle.
    ASSERT_EQ(Ortho::Clipping(r, GEllipse(GPoint(0, 0), 4, 2, 0), out), 1);
    EXPECT_NEAR(out[0].startAngle, 0, 1e-12);
    EXPECT_NEAR(out[0].centerAngle, kPi / 2, 1e-12);
    EXPECT_EQ(out[0].rx, 4);

    // The arc runs from -pi / 4 to pi / 4; the half below the bottom edge is cut away.
    ASSERT_EQ(Ortho::Clipping(r, GEllipseArc(GPoint(0, 0), 4, 2, 0, -kPi / 4, kPi / 2), out), 1);
    EXPECT_NEAR(out[0].startAngle, 0, 1e-12);
    EXPECT_NEAR(out[0].centerAngle, kPi / 4, 1e-12);
    EXPECT_EQ(Ortho::Clipping(r, GEllipseArc(GPoint(5, 5), 4, 2, 0, 0, 1), out), 0);
    EXPECT_EQ(Ortho::Clipping(r, GEllipseArc(GPoint(0, 0), 4, 2, 0, kPi, 1), out), -1);
}

TEST(ClipTest, PolylineExamples)
{
    const GRect r(0, 0, 10, 10);
    // Enters r at the left edge and leaves at the right, so both ends are replaced by cut points
    // and the middle vertex stays.
    const GPoint line[3] = {GPoint(-5, 5), GPoint(5, 5), GPoint(15, 5)};
    GPolyline open;
    open.SetPoints(line, 3, nullptr);
    GPolyline out;
    ASSERT_EQ(Ortho::Clipping(r, open, false, out), 1);
    ASSERT_EQ(out.Count(), 3);
    ExpectPoint(*out.Get(0), 0, 5, "entry");
    // The first vertex written carries type 3, the start of a run, although the input began with
    // type 0.
    EXPECT_EQ(out.GetType(0), 3);
    ExpectPoint(*out.Get(1), 5, 5, "kept");
    ExpectPoint(*out.Get(2), 10, 5, "exit");
    EXPECT_EQ(out.GetType(2), 0);

    // This square surrounds r, so clipping it as a closed outline must give r itself.
    const GPoint big[4] = {GPoint(-5, -5), GPoint(15, -5), GPoint(15, 15), GPoint(-5, 15)};
    GPolyline square;
    square.SetPoints(big, 4, nullptr);
    ASSERT_EQ(Ortho::Clipping(r, square, true, out), 1);
    ASSERT_EQ(out.Count(), 4);
    GRect area;
    ASSERT_TRUE(out.GetArea(&area));
    ExpectPoint(area.p0, 0, 0, "outline of r");
    ExpectPoint(area.p1, 10, 10, "outline of r");
    for (int i = 0; i < 4; ++i) {
        const GPoint& p = *out.Get(i);
        // Compared without tolerance: the corners must carry the exact coordinates of the edges.
        EXPECT_TRUE((p.x == 0 || p.x == 10) && (p.y == 0 || p.y == 10)) << "corner " << i;
    }

    GPolyline inside = square;
    inside.TransformedBy(GMatrix2d().Scale(0.1, 0.1).MoveTo(5, 5));
    // A single vertex serves as a mark that must survive, since a result of 0 leaves the output
    // alone.
    GPolyline keep;
    keep.SetPoints(line, 1, nullptr);
    EXPECT_EQ(Ortho::Clipping(r, inside, true, keep), 0);
    EXPECT_EQ(keep.Count(), 1) << "out untouched when wholly inside";
    GPolyline far = square;
    far.TransformedBy(GMatrix2d().MoveTo(100, 0));
    EXPECT_EQ(Ortho::Clipping(r, far, true, out), -1);

    // An L around the corner of r: its box overlaps r but nothing of it is inside.
    const GPoint ell[3] = {GPoint(-5, 12), GPoint(12, 12), GPoint(12, -5)};
    GPolyline around;
    around.SetPoints(ell, 3, nullptr);
    // Filled beforehand, so that the check below can see it being emptied. Unlike 0, a result of
    // -1 clears the output.
    out.SetPoints(line, 3, nullptr);
    EXPECT_EQ(Ortho::Clipping(r, around, false, out), -1);
    EXPECT_EQ(out.Count(), 0) << "emptied";

    // An arc crossing the top edge twice keeps its two pieces as arcs.
    const GPoint arcPts[3] = {GPoint(1, 5), GPoint(5, 12), GPoint(9, 5)};
    const unsigned char arcTypes[3] = {0, 1, 2};
    GPolyline bow;
    bow.SetPoints(arcPts, 3, arcTypes);
    ASSERT_EQ(Ortho::Clipping(r, bow, false, out), 1);
    ASSERT_EQ(out.Count(), 6);
    // Two arcs of start, middle and end each; the 3 keeps them apart, so no line is drawn along
    // the top edge.
    const unsigned char expected[6] = {0, 1, 2, 3, 1, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out.GetType(i), expected[i]) << "type " << i;
    // Vertex 2 ends the first arc and vertex 3 starts the second, both on the top edge.
    EXPECT_NEAR(out.Get(2)->y, 10, 1e-12);
    EXPECT_NEAR(out.Get(3)->y, 10, 1e-12);

    // A run break is no edge: nothing is added on the gap between runs.
    const GPoint runs[4] = {GPoint(2, 2), GPoint(4, 2), GPoint(20, 8), GPoint(8, 8)};
    // The 3 at (20, 8) starts a second run, so there is no edge from (4, 2) to it.
    const unsigned char runTypes[4] = {0, 0, 3, 0};
    GPolyline two;
    two.SetPoints(runs, 4, runTypes);
    ASSERT_EQ(Ortho::Clipping(r, two, false, out), 1);
    ASSERT_EQ(out.Count(), 4);
    ExpectPoint(*out.Get(2), 10, 8, "second run enters on the right edge");
    EXPECT_EQ(out.GetType(2), 3);
    ExpectPoint(*out.Get(3), 8, 8, "second run end");
}

// An open polyline whose arc touches the top (or the right) edge of r at its middle
// vertex, and leaves r afterwards, so that the pass of that edge runs:
//
//          (5,10) T              top edge y = 10
//       .---------.-------.(8,10) <- leaves r upwards to (8,15)
//  (-5,5)--(2,5)S       E(8,5)
//
// The arc S-T-E is kept whole, and no vertex ends an arc that was not written.
TEST(ClipTest, ArcTouchingTheTopOrRightEdgeAtItsMiddleIsKept)
{
    const GRect r(0, 0, 10, 10);
    // Swapping x and y maps r onto itself and its top edge onto the right one, so one set of
    // points covers both edges.
    const auto flip = [](const GPoint& p) { return GPoint(p.y, p.x); };
    const std::vector<GPoint> top = {{-5, 5}, {2, 5}, {5, 10}, {8, 5}, {8, 15}};
    const std::vector<GPoint> topWant = {{0, 5}, {2, 5}, {5, 10}, {8, 5}, {8, 10}};
    struct Case
    {
        const char* name;
        std::vector<GPoint> pts, want;
    };
    std::vector<Case> cases = {{"top edge", top, topWant}, {"right edge", {}, {}}};
    for (const GPoint& p : top)
        cases[1].pts.push_back(flip(p));
    for (const GPoint& p : topWant)
        cases[1].want.push_back(flip(p));
    const unsigned char types[5] = {0, 0, 1, 2, 0};
    // Differs from the input only in the first type, because the output starts at a cut point on
    // the border.
    const unsigned char wantTypes[5] = {3, 0, 1, 2, 0};
    for (const Case& c : cases) {
        GPolyline p;
        p.SetPoints(c.pts.data(), 5, types);
        GPolyline out;
        ASSERT_EQ(Ortho::Clipping(r, p, false, out), 1) << c.name;
        ASSERT_EQ(out.Count(), 5) << c.name;
        for (int i = 0; i < 5; ++i) {
            ExpectPoint(*out.Get(i), c.want[i].x, c.want[i].y,
                        std::string(c.name) + " vertex " + std::to_string(i));
            EXPECT_EQ(out.GetType(i), wantTypes[i]) << c.name << " type " << i;
        }
    }
}

TEST(ClipPropertyTest, CirclesAndArcs)
{
    // A fixed seed gives the same generator sequence on every run, so a failing trial can be found
    // again by its number.
    std::mt19937 gen(21);
    std::uniform_real_distribution<double> pos(-8, 8), rad(0.3, 9), ang(0, 2 * kPi), sw(-2 * kPi, 2 * kPi);
    int sections = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const GRect r = RandomRect(gen);
        // Odd trials clip arcs that sweep in either direction; even ones clip the whole circle.
        const bool isArc = trial % 2 == 1;
        const GArc a(GPoint(pos(gen), pos(gen)), rad(gen), ang(gen), isArc ? sw(gen) : 2 * kPi);
        GArc out[5];
        // The cast selects the circle overload, which gives up to four sections. An arc whose ends
        // fall inside a section can give one more, hence the limit of five.
        const int n =
            isArc ? Ortho::Clipping(r, a, out, 5) : Ortho::Clipping(r, static_cast<const GCircle&>(a), out);
        const std::string name = "trial " + std::to_string(trial);
        ASSERT_GE(n, -1) << name;
        ASSERT_LE(n, isArc ? 5 : 4) << name;
        for (int i = 0; i < n; ++i) {
            ++sections;
            EXPECT_NEAR(out[i].r, a.r, 1e-9) << name;
            for (int k = 0; k <= 16; ++k) {
                // Covers both ends of the section, where it meets the border of r.
                const double t = out[i].startAngle + out[i].centerAngle * k / 16;
                const GPoint p(a.pt.x + a.r * std::cos(t), a.pt.y + a.r * std::sin(t));
                EXPECT_TRUE(InRect(r, p)) << name << " section " << i << " sample " << k;
                if (isArc) {
                    EXPECT_TRUE(OnSweep(a.startAngle, a.centerAngle, t, 1e-9)) << name << " on the arc " << k;
                }
            }
            if (isArc && i > 0) {
                // Sections must come in the order in which the arc reaches them, whichever way it
                // turns.
                EXPECT_GT(Along(a.startAngle, a.centerAngle, out[i].startAngle),
                          Along(a.startAngle, a.centerAngle, out[i - 1].startAngle))
                    << name << " order";
            }
        }
        // Every sample of the curve well inside r is covered by the result.
        for (int k = 0; k < 256; ++k) {
            const double t = a.startAngle + a.centerAngle * k / 256;
            const GPoint p(a.pt.x + a.r * std::cos(t), a.pt.y + a.r * std::sin(t));
            // Samples on or near the border prove nothing about what has to be kept, so they are
            // skipped.
            if (!StrictlyIn(r, p, 1e-6))
                continue;
            // With a result of 0 the output is not written, and the whole curve counts as kept.
            // With -1 nothing is covered, so any sample well inside r fails the check.
            bool covered = n == 0;
            for (int i = 0; i < n && !covered; ++i)
                covered = OnSweep(out[i].startAngle, out[i].centerAngle, t, 1e-9);
            EXPECT_TRUE(covered) << name << " sample " << k << " result " << n;
        }
        if (n == 0) {
            GRect box;
            a.GetArea(&box);
            // Tests a result of 0 from the other side: the whole curve must lie in r.
            for (int k = 0; k <= 64; ++k) {
                const double t = a.startAngle + a.centerAngle * k / 64;
                EXPECT_TRUE(InRect(r, GPoint(a.pt.x + a.r * std::cos(t), a.pt.y + a.r * std::sin(t))))
                    << name;
            }
        }
    }
    // Guards against a run in which hardly any trial gave a section and the checks above had
    // nothing to test.
    EXPECT_GT(sections, 300);
}

TEST(ClipPropertyTest, EllipsesAndEllipticArcs)
{
    std::mt19937 gen(22);
    std::uniform_real_distribution<double> pos(-8, 8), rad(0.3, 9), ang(0, 2 * kPi), sw(-2 * kPi, 2 * kPi);
    int sections = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const GRect r = RandomRect(gen);
        const bool isArc = trial % 2 == 1;
        // Both radii are drawn independently, so either axis may be the longer one.
        const GEllipseArc a(GPoint(pos(gen), pos(gen)), rad(gen), rad(gen), ang(gen), ang(gen),
                            isArc ? sw(gen) : 2 * kPi);
        GEllipseArc out[5];
        const int n =
            isArc ? Ortho::Clipping(r, a, out, 5) : Ortho::Clipping(r, static_cast<const GEllipse&>(a), out);
        const std::string name = "trial " + std::to_string(trial);
        ASSERT_GE(n, -1) << name;
        ASSERT_LE(n, isArc ? 5 : 4) << name;
        for (int i = 0; i < n; ++i) {
            ++sections;
            for (int k = 0; k <= 16; ++k) {
                // t is the angle that EllipsePoint takes, and input and output are sampled through
                // the same function, so their angles can be compared directly.
                const double t = out[i].startAngle + out[i].centerAngle * k / 16;
                GPoint p;
                Ortho::EllipsePoint(a, t, &p);
                // Allows more slack here than the default that the circle test uses.
                EXPECT_TRUE(InRect(r, p, 1e-6)) << name << " section " << i << " sample " << k;
                if (isArc) {
                    EXPECT_TRUE(OnSweep(a.startAngle, a.centerAngle, t, 1e-9)) << name << " on the arc " << k;
                }
            }
        }
        for (int k = 0; k < 256; ++k) {
            const double t = a.startAngle + a.centerAngle * k / 256;
            GPoint p;
            Ortho::EllipsePoint(a, t, &p);
            if (!StrictlyIn(r, p, 1e-6))
                continue;
            bool covered = n == 0;
            // Compares angles only, which works because a section shares the centre, axes and
            // rotation of its input.
            for (int i = 0; i < n && !covered; ++i)
                covered = OnSweep(out[i].startAngle, out[i].centerAngle, t, 1e-9);
            EXPECT_TRUE(covered) << name << " sample " << k << " result " << n;
        }
    }
    // As for circles, makes certain that enough trials really cut something.
    EXPECT_GT(sections, 300);
}

TEST(ClipPropertyTest, OpenPolylinesWithArcs)
{
    std::mt19937 gen(23);
    std::uniform_real_distribution<double> pos(-9, 9), coin(0, 1);
    int kept = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        GPolyline p;
        p.SetGrow(16);
        int n = 0;
        p.SetAtGrow(n++, GPoint(pos(gen), pos(gen)), 0);
        const int steps = 2 + trial % 6;
        for (int s = 0; s < steps; ++s) {
            // About four steps in ten add an arc. Its middle and end are appended together, so a 1
            // is always followed by its 2.
            if (coin(gen) < 0.4) {
                p.SetAtGrow(n++, GPoint(pos(gen), pos(gen)), 1);
                p.SetAtGrow(n++, GPoint(pos(gen), pos(gen)), 2);
            } else {
                // About one straight step in ten starts a new run instead, which puts gaps into
                // the input.
                p.SetAtGrow(n++, GPoint(pos(gen), pos(gen)), coin(gen) < 0.1 ? 3 : 0);
            }
        }
        const GRect r = RandomRect(gen);
        GPolyline out;
        const int result = Ortho::Clipping(r, p, false, out);
        const std::string name = "trial " + std::to_string(trial);
        ASSERT_GE(result, -1) << name;
        const Pieces input = OpenPieces(p);
        // Nothing was written to out, so only the claim that the whole input lies inside is
        // tested.
        if (result == 0) {
            for (const GPoint& q : input.Samples(16))
                EXPECT_TRUE(InRect(r, q)) << name << " wholly inside";
            continue;
        }
        for (int i = 0; i < out.Count(); ++i) {
            // An arc end without its middle would mean that an arc was written in part.
            if (out.GetType(i) == 2) {
                EXPECT_TRUE(i > 0 && out.GetType(i - 1) == 1) << name << " vertex " << i << " ends no arc";
            }
        }
        const Pieces output = OpenPieces(out);
        const double scale = 1e-6;
        for (int i = 0; i < out.Count(); ++i) {
            EXPECT_TRUE(InRect(r, *out.Get(i), scale)) << name << " vertex " << i;
            // Vertices must lie on the input as well: clipping an open line must not add points
            // along the border of r.
            EXPECT_LT(input.Distance(*out.Get(i)), scale) << name << " vertex " << i << " on the input";
        }
        // Samples between the vertices catch pieces that join two valid points by a wrong path,
        // such as a line across a gap.
        for (const GPoint& q : output.Samples(16)) {
            ++kept;
            EXPECT_TRUE(InRect(r, q, scale)) << name << " section sample (" << q.x << ", " << q.y << ")";
            EXPECT_LT(input.Distance(q), scale) << name << " section sample on the input";
        }
        // Whatever of the input lies well inside r is kept.
        for (const GPoint& q : input.Samples(64)) {
            // The margin is wider than the distance allowed below. If out is empty its distance is
            // 1e300, so any input well inside r exposes a wrong -1.
            if (StrictlyIn(r, q, 1e-4)) {
                EXPECT_LT(output.Distance(q), 1e-6)
                    << name << " input sample (" << q.x << ", " << q.y << ") kept";
            }
        }
    }
    // Confirms that the trials left enough output to make the checks worth something.
    EXPECT_GT(kept, 1000);
}

TEST(ClipPropertyTest, ClosedOutlinesStayInside)
{
    std::mt19937 gen(24);
    std::uniform_real_distribution<double> pos(-9, 9), coin(0, 1);
    int arcs = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        GPolyline p;
        p.SetGrow(16);
        int n = 0;
        p.SetAtGrow(n++, GPoint(pos(gen), pos(gen)), 0);
        const int steps = 2 + trial % 5;
        for (int s = 0; s < steps; ++s) {
            // Even trials use straight edges only; odd ones mix in arcs.
            if (trial % 2 == 1 && coin(gen) < 0.4) {
                p.SetAtGrow(n++, GPoint(pos(gen), pos(gen)), 1);
                p.SetAtGrow(n++, GPoint(pos(gen), pos(gen)), 2);
            } else {
                p.SetAtGrow(n++, GPoint(pos(gen), pos(gen)), 0);
            }
        }
        const GRect r = RandomRect(gen);
        GPolyline out;
        const int result = Ortho::Clipping(r, p, true, out);
        const std::string name = "trial " + std::to_string(trial);
        // Only a result of 1 leaves an outline in out to examine.
        if (result != 1)
            continue;
        Pieces input = OpenPieces(p);
        // OpenPieces does not join the last vertex to the first, so the closing edge of the
        // outline is added by hand.
        input.lines.push_back(GLine(*p.Get(p.Count() - 1), *p.Get(0)));
        for (int i = 0; i < out.Count(); ++i) {
            const GPoint& q = *out.Get(i);
            EXPECT_TRUE(InRect(r, q, 1e-6)) << name << " vertex " << i;
            // A closed result may run along the border of r and take in its corners, so a vertex
            // away from the input is accepted if it lies on one of the edges.
            const bool onBoundary = std::fabs(q.x - r.p0.x) < 1e-6 || std::fabs(q.x - r.p1.x) < 1e-6 ||
                                    std::fabs(q.y - r.p0.y) < 1e-6 || std::fabs(q.y - r.p1.y) < 1e-6;
            EXPECT_TRUE(onBoundary || input.Distance(q) < 1e-6) << name << " vertex " << i;
        }
        // Arcs of the result lie inside r and on the input's arcs.
        const Pieces output = OpenPieces(out);
        // Only arcs are sampled between their vertices. Straight pieces may follow the border of
        // r, where the input need not be near.
        for (const GArc& a : output.arcs) {
            ++arcs;
            for (int k = 0; k <= 16; ++k) {
                const double t = a.startAngle + a.centerAngle * k / 16;
                const GPoint q(a.pt.x + a.r * std::cos(t), a.pt.y + a.r * std::sin(t));
                EXPECT_TRUE(InRect(r, q, 1e-6)) << name << " arc sample " << k;
                EXPECT_LT(input.Distance(q), 1e-6) << name << " arc sample " << k << " on the input";
            }
        }
    }
    // Makes sure that arcs did survive the clipping and were examined.
    EXPECT_GT(arcs, 50);
}
