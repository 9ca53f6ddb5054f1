/*
 * Checks growable point arrays, polylines that carry a type byte per vertex, and the area,
 * containment and crossing queries on outlines. The storage tests drive objects through chains of
 * calls, so an expectation often depends on the state left by the lines above it. The geometry
 * tests build outlines and walk tables of cases whose names are printed on failure. Outlines don't
 * repeat their first point: the edge from the last point back to the first is implied.
 */
#include "Ortho.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

// Self assignment is tested on purpose.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wself-assign-overloaded"
#endif

namespace {
// Compares x and y separately, so tol bounds the error along each axis, not the distance between
// the points.
void ExpectPoint(const GPoint& p, double x, double y, const std::string& what, double tol = 1e-9)
{
    EXPECT_NEAR(p.x, x, tol) << what;
    EXPECT_NEAR(p.y, y, tol) << what;
}

// The corners run counter-clockwise from the origin, and the null type pointer makes the edges
// straight.
GPolyline Square(double s)
{
    const GPoint pts[4] = {GPoint(0, 0), GPoint(s, 0), GPoint(s, s), GPoint(0, s)};
    GPolyline p;
    p.SetPoints(pts, 4, nullptr);
    return p;
}
} // namespace

TEST(PointArrayTest, GrowResetResize)
{
    GPointArray a;
    EXPECT_EQ(a.Points(), nullptr);
    // A new array has a grow step of 0, which makes SetAtGrow refuse even index 0 until SetGrow is
    // called.
    EXPECT_FALSE(a.SetAtGrow(0, GPoint(1, 1))) << "grow step 0";
    a.SetGrow(4);
    EXPECT_TRUE(a.SetAtGrow(0, GPoint(1, 1)));
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_FALSE(a.SetAtGrow(-1, GPoint()));

    struct Grow
    {
        const char* name;
        int index;
        int capacity;
    };
    // The capacities fit step * (count / step + 1) in integer division. Index 9 needs 10 points,
    // so step 10 gives 10 * (1 + 1) = 20: a spare step rather than an exact fit.
    const Grow grows[] = {{"index 9", 9, 20}, {"index 0", 0, 10}, {"index 10", 10, 20}};
    for (const Grow& g : grows) {
        GPointArray b;
        b.SetGrow(10);
        ASSERT_TRUE(b.SetAtGrow(g.index, GPoint(7, 7))) << g.name;
        EXPECT_EQ(b.GetSize(), g.capacity) << g.name;
        EXPECT_EQ(b.Count(), g.index + 1) << g.name;
        // Slot 0 holds 7 when it was the slot written; otherwise it was skipped and must read as
        // zero.
        ExpectPoint(*b.Get(0), g.index == 0 ? 7 : 0, g.index == 0 ? 7 : 0, std::string(g.name) + " fill");
    }

    // Growing keeps the points in use.
    GPointArray c;
    c.SetGrow(2);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(c.SetAtGrow(i, GPoint(i, -i)));
    for (int i = 0; i < 5; ++i)
        ExpectPoint(*c.Get(i), i, -i, "kept through growth " + std::to_string(i));
    // Bounds follow Count, not capacity: growing by 2 leaves spare storage behind five points, yet
    // index 5 is refused.
    EXPECT_EQ(c.Get(5), nullptr);
    EXPECT_EQ(c.Get(-1), nullptr);
    GPoint out(9, 9);
    // The point starts at (9, 9), not zero, so that a failed Get that cleared its output would be
    // noticed.
    EXPECT_FALSE(c.Get(5, &out));
    ExpectPoint(out, 9, 9, "out of range leaves out");
    EXPECT_FALSE(c.SetAt(5, GPoint()));

    GPointArray d;
    d.Reset(10);
    for (int i = 0; i < 10; ++i)
        d.SetAt(i, GPoint(i, i));
    GPoint* before = d.Points();
    EXPECT_EQ(d.Reset(3), before) << "big enough storage stays";
    EXPECT_EQ(d.Count(), 3);
    // Ten points fit the storage kept by Reset(3), so slot 9 still holds its old value. Reset(12)
    // has to allocate and then gives zeros, so a caller can't count on either outcome without
    // knowing the capacity.
    d.Reset(10);
    ExpectPoint(*d.Get(9), 9, 9, "contents stay");
    d.Reset(12);
    EXPECT_EQ(d.GetSize(), 12);
    for (int i = 0; i < 12; ++i)
        ExpectPoint(*d.Get(i), 0, 0, "Reset(12) zero " + std::to_string(i));

    const GPoint three[3] = {GPoint(1, 2), GPoint(3, 4), GPoint(5, 6)};
    GPointArray e(three, 3);
    // Unlike Reset, Resize carries the old points into the larger storage and zeroes the nine new
    // ones.
    e.Resize(12);
    EXPECT_EQ(e.Count(), 12);
    ExpectPoint(*e.Get(2), 5, 6, "Resize keeps the points");
    ExpectPoint(*e.Get(11), 0, 0, "Resize zero fill");

    e.SetGrow(8);
    GPointArray copy(e);
    EXPECT_EQ(copy.GetGrow(), 8) << "arrays copy the grow step";
    EXPECT_EQ(copy.Count(), 12);
    EXPECT_NE(copy.Points(), e.Points()) << "deep copy";
    const GPointArray& same = copy;
    copy = same;
    ExpectPoint(*copy.Get(1), 3, 4, "self assignment");
    // Source and destination overlap, shifted by one point. Old points 1 and 2 must arrive in
    // slots 0 and 1, which fails if the storage is released or cleared before it is read.
    copy.SetPoints(copy.Points() + 1, 2);
    ExpectPoint(*copy.Get(0), 3, 4, "own points as source");
    ExpectPoint(*copy.Get(1), 5, 6, "own points as source");

    e.TransformedBy(GMatrix2d().MoveTo(1, 1));
    ExpectPoint(*e.Get(0), 2, 3, "transformed");
    // Clear goes further than a Reset to a smaller count: the capacity drops to 0 as well, so
    // pointers taken earlier are no longer valid.
    e.Clear();
    EXPECT_EQ(e.Count(), 0);
    EXPECT_EQ(e.GetSize(), 0);
    EXPECT_EQ(e.Points(), nullptr);
}

TEST(PointArrayTest, SpatialArrayAndPolyline3d)
{
    GPoint3dArray a;
    a.SetGrow(3);
    ASSERT_TRUE(a.SetAtGrow(4, GPoint3d(1, 2, 3)));
    // Index 4 needs 5 points, and step 3 gives 3 * (5 / 3 + 1) = 6.
    EXPECT_EQ(a.GetSize(), 6);
    a.TransformedBy(GMatrix3d().MoveTo(0, 0, 1));
    EXPECT_DOUBLE_EQ(a.Get(4)->z, 4.0);

    GPolyline3d p;
    p.Reset(3);
    p.SetAt(0, GPoint3d(1, 5, -1));
    p.SetAt(1, GPoint3d(3, 2, 4));
    p.SetAt(2, GPoint3d(2, 8, 0));
    GArea3d box;
    ASSERT_TRUE(p.GetArea(&box));
    // The low corner takes x and z from the first point but y from the second, so each axis has to
    // be tracked on its own.
    EXPECT_EQ(box, GArea3d(1, 2, -1, 3, 8, 4));
    GPoint3d* before = p.Points();
    p.Reset(2);
    EXPECT_TRUE(p.Points() != before || p.Get(0)->x == 0.0);
    // A shrinking Reset clears the points here, whereas GPointArray keeps them.
    EXPECT_DOUBLE_EQ(p.Get(0)->x, 0.0) << "Reset always gives zero points";
    GPolyline3d q(p);
    EXPECT_EQ(q.Count(), 2);
    GPolyline3d one;
    one.Reset(1);
    EXPECT_FALSE(one.GetArea(&box)) << "one point";
    EXPECT_FALSE(one.SetAtGrow(5, GPoint3d())) << "grow step 0";
}

TEST(PolylineTest, TypesStorageAndCopies)
{
    GPolyline p;
    p.SetGrow(4);
    ASSERT_TRUE(p.SetAtGrow(0, GPoint(0, 0), 0));
    ASSERT_TRUE(p.SetAtGrow(1, GPoint(5, 5), 1));
    // Index 5 lies beyond the first step of 4, so points and type bytes both have to move. The
    // skipped entries 2 to 4 count as vertices of type 0.
    ASSERT_TRUE(p.SetAtGrow(5, GPoint(10, 0), 2));
    EXPECT_EQ(p.Count(), 6);
    EXPECT_EQ(p.GetType(1), 1) << "type kept when the storage grew";
    EXPECT_EQ(p.GetType(5), 2);
    EXPECT_EQ(p.GetType(3), 0) << "new entries are 0";
    // Reading a type out of range gives 0, the same as a plain vertex, so the result can't reveal
    // a bad index. Writing out of range reports false.
    EXPECT_EQ(p.GetType(-1), 0);
    EXPECT_EQ(p.GetType(p.Count()), 0);
    EXPECT_FALSE(p.SetType(6, 1));
    EXPECT_FALSE(p.SetAt(6, GPoint(), 1));
    EXPECT_TRUE(p.SetAt(2, GPoint(1, 1), 3));
    EXPECT_EQ(p.GetType(2), 3);

    GPolyline q(p);
    EXPECT_EQ(q.GetGrow(), 0) << "a polyline keeps its own grow step";
    EXPECT_EQ(q.GetType(5), 2);
    EXPECT_NE(q.GetTypes(), p.GetTypes());
    const GPolyline& same = q;
    q = same;
    EXPECT_EQ(q.GetType(1), 1) << "self assignment";

    q.Resize(10);
    EXPECT_EQ(q.GetType(5), 2) << "Resize keeps types";
    EXPECT_EQ(q.GetType(9), 0);
    ExpectPoint(*q.Get(1), 5, 5, "Resize keeps points");
    q.Reset(3);
    EXPECT_EQ(q.GetType(1), 0) << "Reset zeroes types";
    ExpectPoint(*q.Get(1), 0, 0, "Reset zeroes points");

    const unsigned char types[3] = {3, 1, 2};
    const GPoint pts[3] = {GPoint(0, 0), GPoint(5, 5), GPoint(10, 0)};
    q.SetPoints(pts, 3, types);
    EXPECT_EQ(q.GetType(0), 3);
    // Both pointers refer to q's own arrays while the count shrinks from 3 to 2, so the types need
    // the same care as the points.
    q.SetPoints(q.Points(), 2, q.GetTypes());
    EXPECT_EQ(q.GetType(1), 1) << "own arrays as source";
    ExpectPoint(*q.Get(1), 5, 5, "own arrays as source");
    q.TransformedBy(GMatrix2d().Scale(2, 2));
    ExpectPoint(*q.Get(1), 10, 10, "transformed");
}

TEST(PolylineTest, AreaWithArcs)
{
    struct Case
    {
        const char* name;
        std::vector<GPoint> pts;
        std::vector<unsigned char> types;
        bool ok;
        GRect r;
    };
    // The arc through (0, 0), (5, 5) and (10, 0) has centre (5, 0) and radius 5, hence the box
    // 0..10 by 0..5. No circle passes through collinear points, so that arc yields no box and
    // GetArea returns false.
    const Case cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 0, 0, 0}, true, GRect(0, 0, 10, 10)},
        {"half circle", {{0, 0}, {5, 5}, {10, 0}}, {0, 1, 2}, true, GRect(0, 0, 10, 5)},
        {"first edge neither straight nor arc",
         {{0, 0}, {4, 9}, {10, 0}, {10, 3}},
         {0, 3, 0, 0},
         true,
         GRect(0, 0, 10, 9)},
        {"no contributing edge", {{0, 0}, {4, 9}}, {3, 3}, false, GRect()},
        {"arc through collinear points", {{0, 0}, {5, 0}, {10, 0}}, {0, 1, 2}, false, GRect()},
        {"one point", {{1, 1}}, {0}, false, GRect()},
    };
    for (const Case& c : cases) {
        GPolyline p;
        p.SetPoints(c.pts.data(), static_cast<int>(c.pts.size()), c.types.data());
        // No expected box has a corner at -1, so a call that returned true without filling r would
        // fail.
        GRect r(-1, -1, -1, -1);
        EXPECT_EQ(p.GetArea(&r), c.ok) << c.name;
        if (c.ok) {
            ExpectPoint(r.p0, c.r.p0.x, c.r.p0.y, std::string(c.name) + " p0");
            ExpectPoint(r.p1, c.r.p1.x, c.r.p1.y, std::string(c.name) + " p1");
        }
    }
}

// PtInPolyline returns 0 for outside, 1 for inside and 2 for on the outline. Contains returns true
// for both 1 and 2 and sets its flag for 2.
TEST(PolylineTest, PointInPolyline)
{
    const GPolyline sq = Square(10);
    struct Case
    {
        const char* name;
        GPoint p;
        int expected;
    };
    // Points level with a vertex are delicate because a horizontal line through them meets two
    // edges at one place: (12, 10) is level with the top edge but outside. (9.999, 9.999) is much
    // further from the corner than the tolerance, so it must stay 1.
    const Case cases[] = {
        {"centre", {5, 5}, 1},
        {"right outside", {15, 5}, 0},
        {"right edge", {10, 5}, 2},
        {"corner", {0, 0}, 2},
        {"top edge", {5, 10}, 2},
        {"left outside", {-1, 5}, 0},
        {"level with the bottom", {5, 0}, 2},
        {"near the top corner", {9.999, 9.999}, 1},
        {"level with a vertex outside", {12, 10}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ortho::PtInPolyline(sq, c.p), c.expected) << c.name;
        bool onEdge = false;
        EXPECT_EQ(sq.Contains(c.p, &onEdge), c.expected > 0) << c.name;
        EXPECT_EQ(onEdge, c.expected == 2) << c.name;
    }

    // A concave outline (a U) whose notch lies level with several vertices.
    //   (0,10)   (4,10)  (6,10)   (10,10)
    //     |        |_______|        |
    //     |       (4,4)   (6,4)     |
    //   (0,0)_______________________(10,0)
    const GPoint u[8] = {GPoint(0, 0), GPoint(10, 0), GPoint(10, 10), GPoint(6, 10),
                         GPoint(6, 4), GPoint(4, 4),  GPoint(4, 10),  GPoint(0, 10)};
    GPolyline up;
    up.SetPoints(u, 8, nullptr);
    // To the right of (2, 4) a level line runs along the whole notch floor before reaching x = 10,
    // and the answer must still be inside.
    const Case uCases[] = {
        {"in the notch", {5, 7}, 0},    {"left arm", {2, 7}, 1},
        {"below the notch", {5, 2}, 1}, {"level with the notch floor", {2, 4}, 1},
        {"notch floor", {5, 4}, 2},     {"right arm", {8, 9}, 1},
    };
    for (const Case& c : uCases)
        EXPECT_EQ(Ortho::PtInPolyline(up, c.p), c.expected) << c.name;

    // A half disc: the arc from (0, 0) through (5, 5) to (10, 0), then back along Y = 0.
    const GPoint h[3] = {GPoint(0, 0), GPoint(5, 5), GPoint(10, 0)};
    // Types 0, 1, 2 on successive points mark the start, the middle and the end of one arc.
    const unsigned char ht[3] = {0, 1, 2};
    GPolyline half;
    half.SetPoints(h, 3, ht);
    // Distances from the centre (5, 0) decide, with radius 5: (9.5, 4) is about 6.02 away and (9,
    // 1) about 4.12. The latter lies exactly on the straight line from (5, 5) to (10, 0), so
    // treating the arc as two segments would give 2 instead of 1.
    const Case hCases[] = {
        {"inside the half disc", {5, 2}, 1},
        {"above the arc", {5, 5.5}, 0},
        {"on the arc", {5, 5}, 2},
        {"outside beside the arc", {9.5, 4}, 0},
        {"inside near the arc end", {9, 1}, 1},
        {"on the chord", {3, 0}, 2},
        {"below", {5, -1}, 0},
    };
    for (const Case& c : hCases)
        EXPECT_EQ(Ortho::PtInPolyline(half, c.p), c.expected) << c.name;

    // Two points enclose nothing, so (5, 5) gives 0 although it lies on the segment.
    const GPoint two[2] = {GPoint(0, 0), GPoint(10, 10)};
    GPolyline line;
    line.SetPoints(two, 2, nullptr);
    EXPECT_EQ(Ortho::PtInPolyline(line, GPoint(5, 5)), 0) << "two points";
    EXPECT_EQ(Ortho::PtInPolyline(GPolyline(), GPoint(0, 0)), 0) << "empty";
    EXPECT_FALSE(line.Contains(GPoint(5, 5), nullptr));
}

TEST(PolylineTest, RectangleAndCrossingTests)
{
    // Contains(r) is true exactly when no edge meets r, so one expectation serves both;
    // a rectangle inside the outline meets no edge.
    const GPolyline sq = Square(10);
    struct Case
    {
        const char* name;
        GRect r;
        bool meets;
    };
    // Touching counts as meeting: the rectangle starting at x = 10 shares just the side of the
    // square. The far rectangle meets no edge, so Contains is true for it too; a caller who needs
    // r inside must also test one of its points.
    const Case cases[] = {
        {"inside, no edge reaches it", GRect(2, 2, 4, 4), false},
        {"across an edge", GRect(8, 2, 12, 4), true},
        {"far away", GRect(20, 20, 30, 30), false},
        {"touching an edge", GRect(10, 2, 12, 4), true},
        {"enclosing", GRect(-1, -1, 11, 11), true},
        {"on a corner", GRect(9, 9, 11, 11), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sq.Intersect(c.r), c.meets) << c.name;
        EXPECT_EQ(sq.Contains(c.r), !c.meets) << c.name;
    }

    // A turned triangle against random rectangles, the edges met counted by dense samples.
    const GPoint tri[3] = {GPoint(-3, -2), GPoint(4, -1), GPoint(1, 5)};
    GPolyline triangle;
    triangle.SetPoints(tri, 3, nullptr);
    // The fixed seed makes the trial numbers in failure messages repeatable.
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-6, 6);
    int met = 0, missed = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const GRect r(u(gen), u(gen), u(gen), u(gen));
        double deepest = 1e300; // how far the most inward sample lies outside r (negative: inside)
        for (int e = 0; e < 3; ++e) {
            const GPoint& a = tri[e];
            const GPoint& b = tri[(e + 1) % 3];
            for (int k = 0; k <= 4000; ++k) {
                const GPoint q(a.x + (b.x - a.x) * k / 4000, a.y + (b.y - a.y) * k / 4000);
                // The largest of the four side differences is negative when q is inside r on every
                // side; the minimum keeps the deepest sample.
                deepest =
                    std::min(deepest, std::max({r.p0.x - q.x, q.x - r.p1.x, r.p0.y - q.y, q.y - r.p1.y}));
            }
        }
        // The longest edge is about 8.1, so samples are about 0.002 apart. A margin of 0.01
        // exceeds that error, leaving a definite sign for the trials that remain.
        if (std::fabs(deepest) < 1e-2)
            continue; // an edge grazes r: left to the table above
        const bool sampled = deepest < 0;
        (sampled ? met : missed)++;
        EXPECT_EQ(triangle.Intersect(r), sampled) << "trial " << trial;
        EXPECT_EQ(triangle.Contains(r), !sampled) << "trial " << trial;
    }
    // Guards against a pass in which nearly every rectangle fell into one class.
    EXPECT_GT(met, 50);
    EXPECT_GT(missed, 50);
    GPolyline shifted = Square(10);
    shifted.TransformedBy(GMatrix2d().MoveTo(5, 5));
    EXPECT_TRUE(sq.Intersect(shifted));
    GPolyline small = Square(2);
    small.TransformedBy(GMatrix2d().MoveTo(4, 4));
    EXPECT_FALSE(sq.Intersect(small)) << "nested outlines do not cross";
    // Moved to x from -1 to 1 and y from 4 to 6, this square meets sq just at x = 0, the implied
    // edge from (0, 10) back to (0, 0).
    GPolyline closing = Square(2);
    closing.TransformedBy(GMatrix2d().MoveTo(-1, 4));
    EXPECT_TRUE(sq.Intersect(closing)) << "only the closing edge of the other crosses";
}
