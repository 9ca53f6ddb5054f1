/*
 * Checks the 3D geometry types against hand-computed results: lines, planes, distances and the
 * view matrix. Tables of named cases feed one loop per test, and the name travels into the failure
 * message so that a broken row can be told from its neighbours. Several tests reuse one output
 * point or plane from step to step, so the order of statements within a test matters. Expected
 * values come mostly from 3-4-5 triangles and axis-aligned shapes, which keeps them easy to verify
 * by hand.
 */
#include "Ortho3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
constexpr double kPi = 3.14159265358979323846;

// Compares each coordinate on its own with an absolute tolerance of 1e-9. The EXPECT form lets the
// test run on, so one failure can report all three coordinates.
void ExpectPoint3d(const GPoint3d& p, double x, double y, double z, const std::string& what)
{
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
    EXPECT_NEAR(p.z, z, 1e-9) << what;
}
} // namespace

TEST(GLine3dTest, LengthsAnglesDirection)
{
    // The line runs along (0, 3, 4), which gives length 5. It has no x part, so its XY angle is a
    // right angle and its ZX angle is zero.
    const GLine3d l(GPoint3d(1, 1, 1), GPoint3d(1, 4, 5));
    EXPECT_DOUBLE_EQ(l.Length(), 5.0);
    EXPECT_DOUBLE_EQ(l.SqrLength(), 25.0);
    EXPECT_DOUBLE_EQ(l.AngleXY(), kPi / 2);
    EXPECT_DOUBLE_EQ(l.AngleYZ(), std::atan2(4.0, 3.0));
    EXPECT_DOUBLE_EQ(l.AngleZX(), 0.0);
    EXPECT_DOUBLE_EQ(l.AngleZ(), std::atan2(3.0, 4.0));
    // AngleZ is measured from the +z axis: a line pointing straight down gives pi, not zero.
    EXPECT_DOUBLE_EQ(GLine3d(GPoint3d(), GPoint3d(0, 0, -2)).AngleZ(), kPi);
    GPoint3d u;
    l.DirectionVector(u);
    ExpectPoint3d(u, 0, 0.6, 0.8, "direction");
    // u still holds (0, 0.6, 0.8) from the call above, so this also shows that coinciding end
    // points overwrite the output with zeros.
    GLine3d(GPoint3d(1, 1, 1), GPoint3d(1, 1, 1)).DirectionVector(u);
    ExpectPoint3d(u, 0, 0, 0, "degenerate direction stays zero");
}

TEST(Ortho3dTest, FootPointAndPointLineDistance)
{
    const GLine3d x(GPoint3d(0, 0, 0), GPoint3d(10, 0, 0));
    struct Case
    {
        const char* name;
        GPoint3d p;
        int where;
        double fx;
    };
    // The return value tells where the foot lies: -1 before P0, 0 exactly at P0, 1 further on,
    // even past P1. The foot itself is not clamped to the segment: x = 15 stays 15 although the
    // line's points end at 10.
    const Case feet[] = {
        {"inside", GPoint3d(5, 1, 0), 1, 5},
        {"before P0", GPoint3d(-2, 1, 0), -1, -2},
        {"at P0", GPoint3d(0, 3, 0), 0, 0},
        {"beyond P1 is still 1", GPoint3d(15, 1, 0), 1, 15},
    };
    for (const Case& c : feet) {
        GPoint3d out;
        EXPECT_EQ(Ortho3d::FootPoint(c.p, x, out), c.where) << c.name;
        ExpectPoint3d(out, c.fx, 0, 0, c.name);
    }

    struct DistCase
    {
        const char* name;
        GPoint3d p;
        bool segment;
        double expected;
    };
    // With segment set, the nearest end point counts once the foot falls outside. From (15, 1, 0)
    // to P1 (10, 0, 0) that is sqrt(25 + 1), while the unbounded line is only 1 away. Likewise
    // (-3, 4, 0) is 5 from P0 but 4 from the line.
    const DistCase dists[] = {
        {"beyond P1, segment", GPoint3d(15, 1, 0), true, std::sqrt(26.0)},
        {"beyond P1, line", GPoint3d(15, 1, 0), false, 1.0},
        {"before P0, segment", GPoint3d(-3, 4, 0), true, 5.0},
        {"before P0, line", GPoint3d(-3, 4, 0), false, 4.0},
        {"inside, segment", GPoint3d(4, 0, 2), true, 2.0},
    };
    for (const DistCase& c : dists)
        EXPECT_NEAR(Ortho3d::Distance(c.p, x, c.segment), c.expected, 1e-12) << c.name;
    EXPECT_DOUBLE_EQ(Ortho3d::SqrDistance(GPoint3d(15, 1, 0), x, true), 26.0);
    EXPECT_DOUBLE_EQ(Ortho3d::Distance(GPoint3d(1, 2, 3), GPoint3d(1, 2, 5)), 2.0);
    EXPECT_DOUBLE_EQ(Ortho3d::SqrDistance(GPoint3d(1, 2, 3), GPoint3d(1, 2, 5)), 4.0);
    EXPECT_DOUBLE_EQ(Ortho3d::DotProduct(GPoint3d(1, 2, 3), GPoint3d(1, 1, 1)), 6.0);
    // y cross z gives +x, which fixes the right-handed order of the operands; swapping them would
    // give -x.
    ExpectPoint3d(Ortho3d::CrossProduct(GPoint3d(0, 1, 0), GPoint3d(0, 0, 1)), 1, 0, 0, "cross");
}

TEST(Ortho3dTest, LineLineDistance)
{
    struct Case
    {
        const char* name;
        GLine3d a, b;
        double expected;
    };
    // The crossing lines meet at (3, 0, 0), beyond the points 0 and 1 that define a, so zero holds
    // only for unbounded lines. In the parallel row the offset across the lines is (3, 4), hence
    // 5, wherever the points sit along x.
    const Case cases[] = {
        {"skew", GLine3d(GPoint3d(0, 0, 0), GPoint3d(1, 0, 0)), GLine3d(GPoint3d(0, 1, 5), GPoint3d(0, 2, 5)),
         5.0},
        {"crossing", GLine3d(GPoint3d(0, 0, 0), GPoint3d(1, 0, 0)),
         GLine3d(GPoint3d(3, -1, 0), GPoint3d(3, 1, 0)), 0.0},
        // Parallel: the true distance between the lines, not the distance a.P0 - b.P1.
        {"parallel", GLine3d(GPoint3d(0, 0, 0), GPoint3d(1, 0, 0)),
         GLine3d(GPoint3d(5, 3, 4), GPoint3d(9, 3, 4)), 5.0},
        {"antiparallel", GLine3d(GPoint3d(0, 0, 0), GPoint3d(1, 0, 0)),
         GLine3d(GPoint3d(9, 0, 2), GPoint3d(5, 0, 2)), 2.0},
        {"degenerate b", GLine3d(GPoint3d(0, 0, 0), GPoint3d(1, 0, 0)),
         GLine3d(GPoint3d(3, 4, 0), GPoint3d(3, 4, 0)), 5.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Ortho3d::Distance(c.a, c.b, false), c.expected, 1e-12) << c.name;
}

TEST(GPlaneTest, ThroughPointsDistanceIntersection)
{
    GPlane pl;
    // The normal is (P1 - P0) x (P2 - P0) = (0, 0, 1), so the order of the points decides which
    // side is positive. The distance is signed: z = -2 yields -2.
    pl.Set(GPoint3d(0, 0, 0), GPoint3d(1, 0, 0), GPoint3d(0, 1, 0));
    EXPECT_DOUBLE_EQ(pl.a, 0.0);
    EXPECT_DOUBLE_EQ(pl.b, 0.0);
    EXPECT_DOUBLE_EQ(pl.c, 1.0);
    EXPECT_DOUBLE_EQ(pl.d, 0.0);
    EXPECT_DOUBLE_EQ(pl.Distance(GPoint3d(3, 4, -2)), -2.0);

    GPoint3d out;
    ASSERT_TRUE(pl.IntersectionPoint(GLine3d(GPoint3d(0, 0, 5), GPoint3d(0, 0, 6)), out));
    ExpectPoint3d(out, 0, 0, 0, "segment above the plane, line is infinite");
    // This line runs at constant z = 5, parallel to the plane, so there is no intersection to
    // return.
    EXPECT_FALSE(pl.IntersectionPoint(GLine3d(GPoint3d(0, 0, 5), GPoint3d(1, 0, 5)), out));

    // 2z - 4 = 0 is the plane z = 2 with a normal of length 2. Distances must still come out in
    // true units, (2 * 5 - 4) / 2 = 3, and NormalVector must give unit length.
    pl.Set(0, 0, 2, -4);
    ASSERT_TRUE(pl.IntersectionPoint(GLine3d(GPoint3d(0, 0, 0), GPoint3d(0, 0, 1)), out));
    ExpectPoint3d(out, 0, 0, 2, "scaled plane");
    EXPECT_DOUBLE_EQ(pl.Distance(GPoint3d(0, 0, 5)), 3.0);
    ASSERT_TRUE(pl.FootPoint(GPoint3d(1, 2, 7), out));
    ExpectPoint3d(out, 1, 2, 2, "foot point");
    pl.NormalVector(out);
    ExpectPoint3d(out, 0, 0, 1, "normal");

    // The dot products of these directions with the normal (0, 0, 1) are 1, -1 and 0. A direction
    // lying along the plane counts as front.
    const GPoint3d up[2] = {GPoint3d(0, 0, 0), GPoint3d(0, 1, 1)};
    const GPoint3d down[2] = {GPoint3d(0, 0, 0), GPoint3d(0, 1, -1)};
    const GPoint3d along[2] = {GPoint3d(0, 0, 0), GPoint3d(0, 1, 0)};
    EXPECT_TRUE(pl.IsFront(up));
    EXPECT_FALSE(pl.IsFront(down));
    EXPECT_TRUE(pl.IsFront(along));

    // A plane without a normal has no distance and no intersection.
    const GPlane none;
    EXPECT_EQ(none.Distance(GPoint3d(1, 1, 1)), 0.0);
    EXPECT_FALSE(none.IntersectionPoint(GLine3d(GPoint3d(0, 0, 0), GPoint3d(0, 0, 1)), out));

    // The winding is opposite to the first plane: (0, 1, 0) x (1, 0, 0) = (0, 0, -1). With z = 1
    // on the plane, -z + d = 0 gives d = 1.
    const GPoint3d tri[3] = {GPoint3d(0, 0, 1), GPoint3d(0, 1, 1), GPoint3d(1, 0, 1)};
    pl.Set(tri);
    EXPECT_DOUBLE_EQ(pl.c, -1.0);
    EXPECT_DOUBLE_EQ(pl.d, 1.0);
}

TEST(Ortho3dTest, ViewMatrix)
{
    struct Case
    {
        const char* name;
        GPoint3d eye, target, up;
    };
    // The view from above takes +y as up, because its line of sight is nearly parallel to z and a
    // z up vector would hardly define a roll.
    const Case cases[] = {
        {"looking north", GPoint3d(0, 0, 0), GPoint3d(0, 10, 0), GPoint3d(0, 0, 1)},
        {"oblique", GPoint3d(3, -4, 7), GPoint3d(-1, 2, 0.5), GPoint3d(0, 0, 1)},
        {"from above", GPoint3d(1, 1, 20), GPoint3d(1.001, 1.5, 0), GPoint3d(0, 1, 0)},
        {"looking west", GPoint3d(5, 0, 1), GPoint3d(-5, 0, 1), GPoint3d(0, 0, 1)},
    };
    for (const Case& c : cases) {
        // CalcViewMatrix takes its points in this order: eye, target, then up, which is a
        // direction and not a position.
        const GPoint3d v[3] = {c.eye, c.target, c.up};
        GMatrix3d view, inv;
        ASSERT_TRUE(Ortho3d::CalcViewMatrix(v, view, &inv)) << c.name;
        const double dist = Ortho::GetDistance(c.eye, c.target);
        ExpectPoint3d(view.Transform(c.eye), 0, 0, 0, std::string(c.name) + ": eye");
        // The view looks down its negative z axis, so the target lands at minus its distance from
        // the eye.
        ExpectPoint3d(view.Transform(c.target), 0, 0, -dist, std::string(c.name) + ": target");
        // Adding up to the eye turns the direction into a point that can be transformed. Up need
        // not be perpendicular to the line of sight, so its z part is left unchecked; only x = 0
        // and y > 0 must hold.
        const GPoint3d u = view.Transform(c.eye + c.up);
        EXPECT_NEAR(u.x, 0.0, 1e-9) << c.name << ": up in x = 0";
        EXPECT_GT(u.y, 0.0) << c.name << ": up towards +y";
        // An arbitrary point off all axes, so that a wrong rotation or translation in the inverse
        // shows up in the round trip.
        const GPoint3d probe(0.3, -1.7, 2.9);
        const GPoint3d back = inv.Transform(view.Transform(probe));
        ExpectPoint3d(back, probe.x, probe.y, probe.z, std::string(c.name) + ": inverse");
    }

    const GPoint3d v[3] = {GPoint3d(0, 0, 0), GPoint3d(0, 10, 0), GPoint3d(0, 0, 1)};
    GMatrix3d view;
    ASSERT_TRUE(Ortho3d::CalcViewMatrix(v, view, nullptr));
    ExpectPoint3d(view.Transform(GPoint3d(0, 0, 1)), 0, 1, 0, "up maps to +y");

    // An eye on its target is no view: refused, and the matrices are left as they were.
    const GPoint3d same[3] = {GPoint3d(1, 2, 3), GPoint3d(1, 2, 3), GPoint3d(0, 0, 1)};
    // Both start as a view that maps (0, 0, 1) to (0, 1, 0). A reset to identity would leave that
    // point at (0, 0, 1) and fail the checks below.
    GMatrix3d kept = view, keptInv = view;
    EXPECT_FALSE(Ortho3d::CalcViewMatrix(same, kept, &keptInv));
    ExpectPoint3d(kept.Transform(GPoint3d(0, 0, 1)), 0, 1, 0, "view untouched");
    ExpectPoint3d(keptInv.Transform(GPoint3d(0, 0, 1)), 0, 1, 0, "inverse untouched");
}
