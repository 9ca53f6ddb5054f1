/*
 * Checks the segment and box test, the pyramid tests and the clipping with small cases that can be
 * worked out by hand, then with random views. A judge without settings looks from the origin along
 * -Z with slope 1, so a point is visible when |x| and |y| do not exceed -z and z is at most -0.01.
 * The random part compares Clipping with IsIn for points, which reach the same pyramid by separate
 * calculations.
 */
#include "Ortho3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {
void ExpectPoint3d(const GPoint3d& p, double x, double y, double z, const std::string& what,
                   double tol = 1e-9)
{
    EXPECT_NEAR(p.x, x, tol) << what;
    EXPECT_NEAR(p.y, y, tol) << what;
    EXPECT_NEAR(p.z, z, tol) << what;
}
} // namespace

TEST(SegmentBoxTest, AllThreeProjectionsMustMeet)
{
    const GArea3d box(0, 0, 0, 1, 1, 1);
    struct Case
    {
        const char* name;
        GPoint3d p0, p1;
        bool expected;
    };
    // In the row beside the box y + z stays 3, while the unit box reaches at most 2, so only the
    // YZ projection misses. That row fails if the third check is dropped.
    const Case cases[] = {
        {"through the box", {-1, 0.5, 0.5}, {2, 0.5, 0.5}, true},
        {"inside", {0.2, 0.2, 0.2}, {0.8, 0.7, 0.6}, true},
        {"touching a face", {1, 0.5, 0.5}, {2, 0.5, 0.5}, true},
        {"above", {-1, 0.5, 2}, {2, 0.5, 2}, false},
        {"beside the box, XY and XZ shadows meet", {0.5, -1, 4}, {0.5, 4, -1}, false},
        {"diagonal through", {-1, -1, -1}, {2, 2, 2}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GLine3d(c.p0, c.p1).Intersect(box), c.expected) << c.name;
        EXPECT_EQ(GLine3d(c.p1, c.p0).Intersect(box), c.expected) << c.name << " reversed";
    }
}

TEST(InSightJudgeTest, DefaultPyramid)
{
    const InSightJudge j;
    EXPECT_TRUE(j.IsIn(GPoint3d(0, 0, -1)));
    EXPECT_FALSE(j.IsIn(GPoint3d(0, 0, -0.001))) << "before the near distance 0.01";
    EXPECT_TRUE(j.IsIn(GPoint3d(0, 0, -0.01))) << "on the near plane";
    EXPECT_FALSE(j.IsIn(GPoint3d(2, 0, -1))) << "slope 1";
    EXPECT_TRUE(j.IsIn(GPoint3d(1, -1, -1))) << "on the side planes";
    EXPECT_TRUE(j.IsIn(GPoint3d(0, 0, -1000))) << "the far distance does not limit";

    GLine3d l(GPoint3d(0, 0, -1), GPoint3d(0, 0, -100));
    EXPECT_EQ(j.Clipping(l), 1);
    ExpectPoint3d(l.p1, 0, 0, -100, "unchanged beyond the far distance");
}

TEST(InSightJudgeTest, PerspectiveAndEye)
{
    InSightJudge j;
    PerspectiveParam p;
    p.fovy = 90;
    p.aspect = 2;
    p.zNear = 0.5;
    // tan(45 degrees) = 1 is the vertical slope and aspect 2 doubles it horizontally, so 1.5 at
    // depth 1 is visible sideways but not upwards.
    j.SetPerspectiveParam(p);
    EXPECT_TRUE(j.IsIn(GPoint3d(1.5, 0, -1))) << "wider horizontally";
    EXPECT_FALSE(j.IsIn(GPoint3d(0, 1.5, -1)));
    EXPECT_FALSE(j.IsIn(GPoint3d(0, 0, -0.4))) << "new near distance";

    const GPoint3d eye[3] = {GPoint3d(0, 0, 0), GPoint3d(0, 10, 0), GPoint3d(0, 0, 1)};
    // The eye now looks along +Y with +Z up, so depth is y. The point (0, 5, 6) has slope 6 / 5 =
    // 1.2, over 1, and (9, 5, 0) has 9 / 5 = 1.8, under 2.
    j.SetEyeVectors(eye);
    EXPECT_TRUE(j.IsIn(GPoint3d(0, 5, 0)));
    EXPECT_FALSE(j.IsIn(GPoint3d(0, -5, 0))) << "behind the eye";
    EXPECT_FALSE(j.IsIn(GPoint3d(0, 5, 6))) << "above the top plane";
    EXPECT_TRUE(j.IsIn(GPoint3d(9, 5, 0))) << "within the wider sides";

    InSightJudge copy(j);
    const GPoint3d other[3] = {GPoint3d(0, 0, 0), GPoint3d(0, -10, 0), GPoint3d(0, 0, 1)};
    // The copy turns to face -Y; if it shared its record with j, j would stop seeing (0, 5, 0).
    copy.SetEyeVectors(other);
    EXPECT_TRUE(copy.IsIn(GPoint3d(0, -5, 0)));
    EXPECT_TRUE(j.IsIn(GPoint3d(0, 5, 0))) << "the copy has a state of its own";
    j = copy;
    EXPECT_TRUE(j.IsIn(GPoint3d(0, -5, 0))) << "assigned";
}

TEST(InSightJudgeTest, SegmentsAndBoxes)
{
    const InSightJudge j;
    struct Seg
    {
        const char* name;
        GPoint3d p0, p1;
        bool expected;
    };
    // The last segment has both ends outside, but beyond opposite planes, so it has to be
    // accepted.
    const Seg segs[] = {
        {"inside", {0, 0, -1}, {0.5, 0.5, -3}, true},
        {"both above", {0, 5, -1}, {1, 6, -2}, false},
        {"both before the near plane", {0, 0, 1}, {0, 0, 2}, false},
        {"both to the right", {5, 0, -1}, {6, 0, -2}, false},
        {"across from above to below", {0, 5, -2}, {0, -5, -2}, true},
    };
    for (const Seg& s : segs)
        EXPECT_EQ(j.IsIn(GLine3d(s.p0, s.p1)), s.expected) << s.name;

    struct Box
    {
        const char* name;
        GArea3d box;
        bool expected;
    };
    // The far boxes lie beyond a side plane even at their deepest z, where 20 / 6 is about 3.3.
    // The last box reaches behind the eye, but its corners at z = -1 keep it.
    const Box boxes[] = {
        {"around the axis", GArea3d(-1, -1, -6, 1, 1, -4), true},
        {"behind the eye", GArea3d(-1, -1, 1, 1, 1, 3), false},
        {"far right", GArea3d(20, -1, -6, 22, 1, -4), false},
        {"far left", GArea3d(-22, -1, -6, -20, 1, -4), false},
        {"far above", GArea3d(-1, 20, -6, 1, 22, -4), false},
        {"far below", GArea3d(-1, -22, -6, 1, -20, -4), false},
        {"through the near plane", GArea3d(-0.1, -0.1, -1, 0.1, 0.1, 1), true},
    };
    for (const Box& b : boxes)
        EXPECT_EQ(j.IsIn(b.box), b.expected) << b.name;
}

TEST(InSightJudgeTest, Clipping)
{
    const InSightJudge j;
    struct Case
    {
        const char* name;
        GPoint3d p0, p1;
        int result;
        // Ends expected after the call; for result 0 they equal the input, since a rejected
        // segment is left as it was.
        GPoint3d e0, e1;
    };
    // Across both sides: at z = -5 the side planes lie at x = -5 and 5. From behind and above: y =
    // 4 - 4t meets -z = 5t - 1 at t = 5 / 9, so y = 16 / 9.
    const Case cases[] = {
        {"from behind the eye", {0, 0, 0.5}, {0, 0, -5}, 2, {0, 0, -0.01}, {0, 0, -5}},
        {"across both sides", {-10, 0, -5}, {10, 0, -5}, 2, {-5, 0, -5}, {5, 0, -5}},
        {"from above into view", {0, 10, -5}, {0, 0, -5}, 2, {0, 5, -5}, {0, 0, -5}},
        {"wholly above", {0, 10, -5}, {1, 10, -6}, 0, {0, 10, -5}, {1, 10, -6}},
        {"before the near plane", {0, 0, 1}, {1, 1, 2}, 0, {0, 0, 1}, {1, 1, 2}},
        // Behind the eye and high up: its near-plane point is above the pyramid too.
        {"from behind and above", {0, 4, 1}, {0, 0, -4}, 2, {0, 16.0 / 9, -16.0 / 9}, {0, 0, -4}},
    };
    for (const Case& c : cases) {
        GLine3d l(c.p0, c.p1);
        EXPECT_EQ(j.Clipping(l), c.result) << c.name;
        ExpectPoint3d(l.p0, c.e0.x, c.e0.y, c.e0.z, std::string(c.name) + " p0");
        ExpectPoint3d(l.p1, c.e1.x, c.e1.y, c.e1.z, std::string(c.name) + " p1");
    }

    // Random eyes and segments: a clipped segment lies in the pyramid and on the input.
    std::mt19937 gen(31);
    // The seed is fixed, but the order in which the u(gen) arguments are evaluated is up to the
    // compiler, so the checks below rest on properties and not on given coordinates.
    std::uniform_real_distribution<double> u(-10, 10);
    InSightJudge k;
    PerspectiveParam p;
    p.fovy = 60;
    p.aspect = 1.5;
    p.zNear = 0.1;
    k.SetPerspectiveParam(p);
    int clipped = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const GPoint3d eye[3] = {GPoint3d(u(gen), u(gen), u(gen)), GPoint3d(u(gen), u(gen), u(gen)),
                                 GPoint3d(0, 0, 1)};
        k.SetEyeVectors(eye);
        const GLine3d in(GPoint3d(u(gen), u(gen), u(gen)), GPoint3d(u(gen), u(gen), u(gen)));
        GLine3d l = in;
        const int r = k.Clipping(l);
        const std::string name = "trial " + std::to_string(trial);
        if (r == 0) {
            for (int s = 0; s <= 20; ++s)
                EXPECT_FALSE(k.IsIn(in.p0 + (in.p1 - in.p0) * (s / 20.0))) << name << " sample " << s;
            continue;
        }
        if (r == 2)
            ++clipped;
        for (int s = 0; s <= 20; ++s) {
            const GPoint3d q = l.p0 + (l.p1 - l.p0) * (s / 20.0);
            // Nudge towards the view axis by a hair to absorb rounding on the faces.
            const GPoint3d axis = eye[1] - eye[0];
            EXPECT_TRUE(k.IsIn(q + axis * (1e-9 / axis.Length()))) << name << " sample " << s;
            EXPECT_LT(Ortho3d::Distance(q, in, true), 1e-7) << name << " on the input " << s;
        }
    }
    // Guards the loop itself: with few clipped segments the checks above would prove little about
    // clipping.
    EXPECT_GT(clipped, 100);
}
