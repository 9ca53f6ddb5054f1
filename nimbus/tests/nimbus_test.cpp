/*
 * Exercises the point list, the normalized arrays built from it and the sets that search several
 * arrays at once. Tests usually fill a PointCloudPoints, hand it to SetPoints and then query the
 * array, with or without normalizing. Expected values are worked out by hand from small extents,
 * while one test compares two ways of filling an array. Search tests run tables of cases that give
 * the expected point index, with -1 for no hit.
 */
#include "Nimbus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void ExpectPoint3d(const GPoint3d& p, double x, double y, double z, const std::string& what)
{
    // The tolerance is absolute. Above 8192 neighbouring doubles lie about 1.8e-12 apart, so for
    // coordinates that large the check amounts to equality.
    EXPECT_NEAR(p.x, x, 1e-12) << what;
    EXPECT_NEAR(p.y, y, 1e-12) << what;
    EXPECT_NEAR(p.z, z, 1e-12) << what;
}

// Each channel gets a different value, so a colour check can tell a swapped channel from a right
// one.
void Fill(PointCloudPoints& cloud, std::initializer_list<GPoint3d> pts)
{
    for (const GPoint3d& p : pts)
        cloud.Add(PointWithRGB(p, 1, 2, 3));
}

} // namespace

TEST(PointCloudPointsTest, BlocksExtentIntensities)
{
    PointCloudPoints cloud;
    EXPECT_EQ(cloud.GetPoint(0), nullptr);
    cloud.Add(PointWithRGB(1, 2, 3, 10, 20, 30));
    const PointWithRGB* first = cloud.GetPoint(0);
    // Makes 12293 points, which fills three blocks and puts five points in a fourth; the outer
    // list therefore grows while first is being held.
    for (int i = 1; i < 3 * PointCloudPoints::BlockSize + 5; ++i)
        cloud.Add(PointWithRGB(i, -i, 0.5 * i));
    EXPECT_EQ(cloud.GetPoint(0), first) << "adding never moves a stored point";
    EXPECT_EQ(cloud.GetPointCount(), 3 * PointCloudPoints::BlockSize + 5);
    EXPECT_EQ(first->red, 10);
    EXPECT_EQ(first->blue, 30);
    const int last = cloud.GetPointCount() - 1;
    EXPECT_EQ(cloud.GetPoint(last)->x, last);
    EXPECT_EQ(cloud.GetPoint(last + 1), nullptr);
    EXPECT_EQ(cloud.GetPoint(-1), nullptr);
    // The corners mix several points: x 1 comes from the first point and also from i = 1, y -12292
    // from the last, z 0.5 from i = 1. In the maximum, y 2 comes from the first point alone.
    ExpectPoint3d(cloud.GetMin(), 1, -last, 0.5, "min");
    ExpectPoint3d(cloud.GetMax(), last, 2, 0.5 * last, "max");

    EXPECT_FALSE(cloud.IsIntensityAvalable());
    // One call on the last point has to back-fill 12292 zeros, which is why index 0 reads 0 below
    // and not an unset value.
    cloud.AddIntensity(77);
    EXPECT_TRUE(cloud.IsIntensityAvalable());
    EXPECT_EQ(cloud.GetIntensity(last), 77);
    EXPECT_EQ(cloud.GetIntensity(0), 0);
    EXPECT_EQ(cloud.GetIntensity(last + 1), 0);

    cloud.RemoveAll();
    EXPECT_EQ(cloud.GetPointCount(), 0);
    EXPECT_FALSE(cloud.IsIntensityAvalable());
    // The negative x matters: a maximum still holding the old extent would stay at 12292 and not
    // drop to -5.
    cloud.Add(PointWithRGB(-5, 6, 7));
    ExpectPoint3d(cloud.GetMin(), -5, 6, 7, "the first point after RemoveAll sets the extent");
    ExpectPoint3d(cloud.GetMax(), -5, 6, 7, "the first point after RemoveAll sets the extent");
}

TEST(NormalizedPointArrayTest, SetPointsAndNormalize)
{
    PointCloudPoints cloud;
    cloud.SetName(L"点群");
    cloud.SetIntValue(42);
    Fill(cloud, {GPoint3d(10, 20, 30), GPoint3d(14, 22, 31), GPoint3d(12, 21, 30.5)});
    // Applies to the third point alone, so index 2 reads 9 and index 0 reads the filled-in 0.
    cloud.AddIntensity(9);

    NormalizedPointArray arr;
    // Values that no conversion here would give, so that a failed call that still writes its
    // output is noticed.
    double v = -1;
    EXPECT_FALSE(arr.ToNormalValue(5, v));
    EXPECT_EQ(v, -1) << "out untouched when not normalized";
    GPoint3d q(7, 7, 7);
    EXPECT_FALSE(arr.ToDenormalPoint(GPoint3d(), q));
    ExpectPoint3d(q, 7, 7, 7, "out untouched");
    EXPECT_EQ(arr.GetScale(), 1.0);

    arr.SetPoints(cloud, true);
    ASSERT_TRUE(arr.isNormalized());
    EXPECT_EQ(arr.GetName(), L"点群");
    EXPECT_EQ(arr.GetIntValue(), 42);
    EXPECT_EQ(arr.GetPointCount(), 3);
    // The sides are 4, 2 and 1; the longest one sets a single scale of 1/4 for all axes. Point 0
    // is (-2, -1, -0.5) from the centre and so becomes (-0.5, -0.25, -0.125).
    EXPECT_DOUBLE_EQ(arr.GetScale(), 0.25);
    ExpectPoint3d(arr.GetCenter(), 12, 21, 30.5, "centre");
    ExpectPoint3d(*arr.GetPoint(0), -0.5, -0.25, -0.125, "point 0");
    ExpectPoint3d(*arr.GetPoint(1), 0.5, 0.25, 0.125, "point 1");
    EXPECT_EQ(arr.GetPoint(3), nullptr);
    EXPECT_EQ(arr.GetColor(2)[1], 2);
    EXPECT_EQ(arr.GetIntensity(2), 9);
    EXPECT_EQ(arr.GetIntensity(0), 0);

    GPoint3d mn, mx;
    arr.GetMinMax(mn, mx);
    ExpectPoint3d(mn, 10, 20, 30, "source min");
    arr.GetNormalizedMinMax(mn, mx);
    ExpectPoint3d(mn, -0.5, -0.25, -0.125, "normalized source min");
    ExpectPoint3d(mx, 0.5, 0.25, 0.125, "normalized source max");
    arr.GetNormalizedMinMaxOfPoints(mn, mx);
    ExpectPoint3d(mx, 0.5, 0.25, 0.125, "normalized points max");

    // Single values are scaled without moving by the centre: 8 * 0.25 = 2. Points are moved first,
    // then scaled.
    ASSERT_TRUE(arr.ToNormalValue(8, v));
    EXPECT_DOUBLE_EQ(v, 2.0);
    ASSERT_TRUE(arr.ToDenormalValue(2, v));
    EXPECT_DOUBLE_EQ(v, 8.0);
    ASSERT_TRUE(arr.ToNormalPoint(GPoint3d(14, 22, 31), q));
    ExpectPoint3d(q, 0.5, 0.25, 0.125, "ToNormalPoint");
    // Input and output are the same object here, so the conversion has to work in place.
    ASSERT_TRUE(arr.ToDenormalPoint(q, q));
    ExpectPoint3d(q, 14, 22, 31, "ToDenormalPoint");

    arr.Denormalize();
    EXPECT_FALSE(arr.isNormalized());
    ExpectPoint3d(*arr.GetPoint(0), 10, 20, 30, "denormalized point 0");
}

TEST(NormalizedPointArrayTest, SourceAreaAndDegenerateExtents)
{
    PointCloudPoints cloud;
    Fill(cloud, {GPoint3d(0, 0, 0), GPoint3d(1, 1, 1)});
    NormalizedPointArray arr;
    // This area is 20 wide and centred on the origin, so the scale is 1/20 although the points
    // themselves span 1. Point 1 then lands at 0.05 on each axis.
    const GPoint3d mn(-10, -10, -10), mx(10, 10, 10);
    arr.SetPoints(cloud, true, &mn, &mx);
    EXPECT_DOUBLE_EQ(arr.GetScale(), 0.05);
    GPoint3d a, b;
    arr.GetMinMaxOfPoints(a, b);
    ExpectPoint3d(b, 1, 1, 1, "points extent stays the input's");
    ExpectPoint3d(*arr.GetPoint(1), 0.05, 0.05, 0.05, "scaled by the given area");

    struct Case
    {
        const char* name;
        // The backing arrays of these lists live as long as the cases array, because aggregate
        // initialization extends them. A Case copied to somewhere longer-lived would refer to
        // destroyed points.
        std::initializer_list<GPoint3d> pts;
        GPoint3d centre;
        double scale;
    };
    // An extent of zero size leaves no side to divide by, and scale 1 is expected. A single flat
    // axis does not matter: sides 2, 1 and 0 give 1/2.
    const Case cases[] = {
        {"single point", {GPoint3d(5, 6, 7)}, GPoint3d(5, 6, 7), 1.0},
        {"shared coordinates", {GPoint3d(5, 6, 7), GPoint3d(5, 6, 7)}, GPoint3d(5, 6, 7), 1.0},
        {"flat in z", {GPoint3d(0, 0, 3), GPoint3d(2, 1, 3)}, GPoint3d(1, 0.5, 3), 0.5},
    };
    for (const Case& c : cases) {
        PointCloudPoints pc;
        Fill(pc, c.pts);
        NormalizedPointArray na;
        na.SetPoints(pc, true);
        EXPECT_DOUBLE_EQ(na.GetScale(), c.scale) << c.name;
        ExpectPoint3d(na.GetCenter(), c.centre.x, c.centre.y, c.centre.z, c.name);
    }

    // Normalizing twice does nothing more; an empty array does not normalize.
    arr.Normalize();
    // Scaling a second time would have given 0.0025.
    ExpectPoint3d(*arr.GetPoint(1), 0.05, 0.05, 0.05, "second Normalize");
    NormalizedPointArray empty;
    empty.Normalize();
    EXPECT_FALSE(empty.isNormalized());

    // SetPoints without normalizing resets the previous state.
    arr.ChangeAxis();
    // The array is normalized and has its axes exchanged at this point, so both flags have
    // something to reset.
    arr.SetPoints(cloud, false);
    EXPECT_FALSE(arr.isNormalized());
    EXPECT_FALSE(arr.IsAxisChanged());
    EXPECT_EQ(arr.GetScale(), 1.0);
    arr.RemoveAll();
    EXPECT_EQ(arr.GetPointCount(), 0);
}

// Points of one colour given as they are make the same array as a cloud of those points.
TEST(NormalizedPointArrayTest, PointsWithoutACloudMatchTheCloud)
{
    // The last point repeats the first, so duplicates must be kept: the count stays 4.
    const std::vector<GPoint3d> pts = {GPoint3d(3, -2, 7), GPoint3d(-1, 4, 7.5), GPoint3d(9, 0, -3),
                                       GPoint3d(3, -2, 7)};
    // Larger than the points' own extent on each axis, so the scale differs between the two
    // settings: 1/40 with this area, 1/10.5 from the points, whose longest side is z from -3 to
    // 7.5.
    const GPoint3d mn(-20, -20, -20), mx(20, 20, 20);
    for (int given = 0; given < 2; ++given)
        for (bool normalize : {false, true}) {
            PointCloudPoints cloud;
            for (const GPoint3d& p : pts)
                cloud.Add(PointWithRGB(p.x, p.y, p.z, 255, 255, 255));
            NormalizedPointArray a, b;
            a.SetPoints(cloud, normalize, given ? &mn : nullptr, given ? &mx : nullptr);
            b.SetPoints(pts, 255, 255, 255, normalize, given ? &mn : nullptr, given ? &mx : nullptr);
            const std::string what =
                "given area " + std::to_string(given) + " normalize " + std::to_string(normalize);
            ASSERT_EQ(b.GetPointCount(), a.GetPointCount()) << what;
            for (int i = 0; i < a.GetPointCount(); ++i) {
                // Compared exactly and not within a tolerance, so both SetPoints overloads have to
                // reach the same doubles; a change in the order of arithmetic in one of them can
                // fail here.
                EXPECT_EQ(*b.GetPoint(i), *a.GetPoint(i)) << what << " point " << i;
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(b.GetColor(i)[c], a.GetColor(i)[c]) << what;
            }
            EXPECT_EQ(b.isNormalized(), a.isNormalized()) << what;
            EXPECT_EQ(b.GetScale(), a.GetScale()) << what;
            EXPECT_EQ(b.GetCenter(), a.GetCenter()) << what;
            GPoint3d a0, a1, b0, b1;
            a.GetMinMax(a0, a1);
            b.GetMinMax(b0, b1);
            EXPECT_EQ(b0, a0) << what;
            EXPECT_EQ(b1, a1) << what;
            a.GetMinMaxOfPoints(a0, a1);
            b.GetMinMaxOfPoints(b0, b1);
            EXPECT_EQ(b0, a0) << what;
            EXPECT_EQ(b1, a1) << what;
            a.GetNormalizedMinMaxOfPoints(a0, a1);
            b.GetNormalizedMinMaxOfPoints(b0, b1);
            EXPECT_EQ(b0, a0) << what;
            EXPECT_EQ(b1, a1) << what;
        }
    NormalizedPointArray none;
    // Asks for normalizing with no points at all, which must leave the array empty and not
    // normalized.
    none.SetPoints(std::vector<GPoint3d>(), 255, 255, 255, true);
    EXPECT_EQ(none.GetPointCount(), 0);
    EXPECT_FALSE(none.isNormalized());
}

TEST(NormalizedPointArrayTest, ChangeAxis)
{
    PointCloudPoints cloud;
    Fill(cloud, {GPoint3d(0, 10, 0), GPoint3d(4, 12, 1)});
    NormalizedPointArray arr;
    arr.SetPoints(cloud, true);
    // Taken as a copy, so the values from before the exchange remain for both comparisons.
    const GPoint3d before = *arr.GetPoint(1);

    arr.ChangeAxis();
    EXPECT_TRUE(arr.IsAxisChanged());
    ExpectPoint3d(*arr.GetPoint(1), before.y, before.x, before.z, "point exchanged");
    // The centre was (2, 11, 0.5); x and y trade places and z stays.
    ExpectPoint3d(arr.GetCenter(), 11, 2, 0.5, "centre exchanged");
    GPoint3d mn, mx;
    arr.GetNormalizedMinMax(mn, mx);
    ExpectPoint3d(mx, 0.25, 0.5, 0.125, "normalized area exchanged");
    // The normalized extent follows the exchange while the raw one does not, so after ChangeAxis
    // the two may differ in orientation.
    arr.GetMinMax(mn, mx);
    ExpectPoint3d(mn, 0, 10, 0, "raw area keeps its orientation when normalized");

    arr.ChangeAxis();
    EXPECT_FALSE(arr.IsAxisChanged());
    ExpectPoint3d(*arr.GetPoint(1), before.x, before.y, before.z, "restored");

    // Without normalizing, the raw extents do follow: minimum (0, 10, 0) turns into (10, 0, 0).
    NormalizedPointArray raw;
    raw.SetPoints(cloud, false);
    raw.ChangeAxis();
    raw.GetMinMax(mn, mx);
    ExpectPoint3d(mn, 10, 0, 0, "raw area exchanged when not normalized");
    raw.GetMinMaxOfPoints(mn, mx);
    ExpectPoint3d(mx, 12, 4, 1, "raw points extent exchanged");
}

// Ray from (0, 0, 1) straight down through the origin.
//
//   z  1.0  * eye
//      0.8  . b (0, 0.001, 0.8)   close, aligned within 0.99985
//      0.6  . a_near (0, 0, 0.6)
//     -0.5  . a_far  (0, 0, -0.5)
TEST(NormalizedPointArrayTest, RaySearch)
{
    // The first element is the eye, the second a point the ray passes through.
    const GPoint3d ray[2] = {GPoint3d(0, 0, 1), GPoint3d(0, 0, 0)};
    struct Case
    {
        const char* name;
        std::initializer_list<GPoint3d> pts;
        int expected;
    };
    // Alignment is the cosine between the ray and the line from eye to point. For b it is about
    // 0.99999, so a_far, exactly aligned but 1.5 from the eye against 0.2, loses, while a_near at
    // 0.4 wins. The point (0.5, 0, 0) reaches 0.894, more than the 0.707 of the poorly aligned
    // point that is found, so the box and not the angle rules it out.
    const Case cases[] = {
        {"point on the ray", {GPoint3d(0, 0, 0.5)}, 0},
        {"better aligned point far from the close one loses",
         {GPoint3d(0, 0.001, 0.8), GPoint3d(0, 0, -0.5)},
         0},
        {"better aligned point near the close one wins", {GPoint3d(0, 0.001, 0.8), GPoint3d(0, 0, 0.6)}, 1},
        {"only a poorly aligned point", {GPoint3d(0, 0.5, 0.5)}, 0},
        {"behind the eye", {GPoint3d(0, 0, 1.5)}, -1},
        {"outside the search box", {GPoint3d(0.5, 0, 0)}, -1},
        {"at the eye", {GPoint3d(0, 0, 1)}, -1},
    };
    for (const Case& c : cases) {
        PointCloudPoints cloud;
        Fill(cloud, c.pts);
        NormalizedPointArray arr;
        // Left unnormalized so that the coordinates in the table are the ones searched.
        arr.SetPoints(cloud, false);
        GPoint3d found(9, 9, 9);
        const int got = arr.Find(ray, found);
        EXPECT_EQ(got, c.expected) << c.name;
        if (got >= 0) {
            const GPoint3d* p = arr.GetPoint(got);
            ExpectPoint3d(found, p->x, p->y, p->z, c.name);
        }
    }
}

TEST(NormalizedPointArraySetTest, RaySearchOverArrays)
{
    const GPoint3d ray[2] = {GPoint3d(0, 0, 1), GPoint3d(0, 0, 0)};
    PointCloudPoints c1, c2;
    // Cosines to the ray are 0.857 here, and 0.707 and 0.9998 for the two points of c2, so the
    // best point is index 1 of the second array.
    Fill(c1, {GPoint3d(0, 0.3, 0.5)});
    Fill(c2, {GPoint3d(0, 0.5, 0.5), GPoint3d(0, 0.01, 0.5)});
    NormalizedPointArray a1, a2;
    a1.SetPoints(c1, false);
    a2.SetPoints(c2, false);
    NormalizedPointArraySet set;
    set.Add(a1);
    set.Add(a2);
    ASSERT_EQ(set.GetCount(), 2);
    // The set hands back the caller's own object, not a copy, so the arrays have to outlive the
    // set.
    EXPECT_EQ(set.Get(1), &a2);
    EXPECT_EQ(set.Get(2), nullptr);

    GPoint3d found;
    // Neither a valid array index nor the -1 of a miss, so an output left unwritten shows up.
    int array = -5;
    EXPECT_EQ(set.Find(ray, found, array), 1);
    EXPECT_EQ(array, 1);
    ExpectPoint3d(found, 0, 0.01, 0.5, "best aligned over both arrays");

    // The better point in the first array keeps the result when the second adds nothing.
    NormalizedPointArraySet reversed;
    reversed.Add(a2);
    reversed.Add(a1);
    // The point index is 1 in both orders; the array number alone tells which array supplied it.
    EXPECT_EQ(reversed.Find(ray, found, array), 1);
    EXPECT_EQ(array, 0);

    NormalizedPointArraySet none;
    EXPECT_EQ(none.Find(ray, found, array), -1);
    EXPECT_EQ(array, -1);
}

// Side view (y = 0), raw coordinates so the half size is 0.11:
//
//   z 0.5    1 (0.05, 0, 0.5)
//   z 0.3  p (0.04, 0, 0.3)
//   z 0    0 (0, 0, 0)        2 (0.2, 0, 0)
TEST(NormalizedPointArrayTest, BoxSearches)
{
    PointCloudPoints cloud;
    Fill(cloud, {GPoint3d(0, 0, 0), GPoint3d(0.05, 0, 0.5), GPoint3d(0.2, 0, 0)});
    NormalizedPointArray arr;
    arr.SetPoints(cloud, false);
    struct Case
    {
        const char* name;
        GPoint3d p;
        // 0 accepts points at any height, 1 those below p, 2 those above it.
        int mode;
        // Selects Find2d, which measures distance in x and y; FindXY also counts the height
        // difference.
        bool planar;
        int expected;
    };
    // The box limits x and y but not z: from (0.04, 0, 0.3) both point 0 and point 1 qualify,
    // though 0.3 and 0.2 away in height. Point 1 is nearer at about 0.2002 against 0.3027. In the
    // tie case points 0 and 1 are both 0.025 away, and the lower index stays.
    const Case cases[] = {
        {"3d any height", GPoint3d(0.04, 0, 0.3), 0, false, 1},
        {"3d below only", GPoint3d(0.04, 0, 0.3), 1, false, 0},
        {"3d above only", GPoint3d(0.04, 0, 0.3), 2, false, 1},
        {"planar any height", GPoint3d(0.04, 0, 0.3), 0, true, 1},
        {"planar below only", GPoint3d(0.04, 0, 0.3), 1, true, 0},
        {"3d near the far point", GPoint3d(0.15, 0, 0), 0, false, 2},
        {"planar tie keeps the first", GPoint3d(0.025, 0, 0), 0, true, 0},
        {"nothing nearby", GPoint3d(5, 5, 0), 0, false, -1},
        {"edge of the box is inside", GPoint3d(0.31, 0, 0), 0, true, 2},
        {"just outside the box", GPoint3d(0.3101, 0, 0), 0, true, -1},
    };
    for (const Case& c : cases) {
        // A miss must leave this value alone, which the else branch checks.
        GPoint3d found(9, 9, 9);
        const int got = c.planar ? arr.Find2d(c.p, c.mode, found) : arr.FindXY(c.p, c.mode, found);
        EXPECT_EQ(got, c.expected) << c.name;
        if (got >= 0) {
            const GPoint3d* p = arr.GetPoint(got);
            ExpectPoint3d(found, p->x, p->y, p->z, c.name);
        } else {
            ExpectPoint3d(found, 9, 9, 9, std::string(c.name) + ": found untouched");
        }
    }
}

TEST(NormalizedPointArraySetTest, BoxSearchUsesFirstScaleAndLastImprovement)
{
    // 0.1 map units plus 0.01 drawing units: with scale 0.01 the half size is 0.011.
    PointCloudPoints c1;
    // The side of 100 gives scale 0.01 and puts point 0 at (-0.5, -0.5, -0.5), the spot the
    // searches below aim at.
    Fill(c1, {GPoint3d(0, 0, 0), GPoint3d(100, 100, 100)});
    NormalizedPointArray a1;
    a1.SetPoints(c1, true);
    ASSERT_DOUBLE_EQ(a1.GetScale(), 0.01);
    GPoint3d found;
    // Offsets of 0.0105 and 0.0115 sit on either side of the 0.011 limit. The height difference of
    // 0.5 plays no part.
    EXPECT_EQ(a1.Find2d(GPoint3d(-0.5 + 0.0105, -0.5, 0), 0, found), 0);
    EXPECT_EQ(a1.Find2d(GPoint3d(-0.5 + 0.0115, -0.5, 0), 0, found), -1);

    PointCloudPoints c2;
    Fill(c2, {GPoint3d(-0.5, -0.5 + 0.002, -0.5), GPoint3d(-0.5, -0.5 + 0.02, -0.5)});
    NormalizedPointArray a2;
    a2.SetPoints(c2, false);
    NormalizedPointArraySet set;
    set.Add(a1);
    set.Add(a2);
    int array = -5;
    // The first array offers a point 0.0015 away, the second one 0.0005 away, so the later array
    // takes over. Both have index 0, which makes the array number the telling result.
    EXPECT_EQ(set.Find2d(GPoint3d(-0.5, -0.5 + 0.0015, 0), 0, found, array), 0);
    EXPECT_EQ(array, 1) << "the second array improves on the first";
    ExpectPoint3d(found, -0.5, -0.498, -0.5, "found in the second array");
    EXPECT_EQ(set.FindXY(GPoint3d(-0.5, -0.5, -0.5), 0, found, array), 0);
    EXPECT_EQ(array, 0) << "exact hit in the first array is not improved";
    // Point 1 is 0.015 away, inside 0.11 but outside 0.011. It has the same height as the search
    // point, so mode 1 accepts equal heights as well as lower ones.
    EXPECT_EQ(a2.FindXY(GPoint3d(-0.5, -0.465, -0.5), 1, found), 1) << "alone, half size 0.11";
    EXPECT_EQ(set.FindXY(GPoint3d(-0.5, -0.465, -0.5), 1, found, array), -1)
        << "the 0.011 half size of the first array also limits the second";
    EXPECT_EQ(array, -1);
}
