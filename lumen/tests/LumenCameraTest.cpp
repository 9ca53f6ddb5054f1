// Camera arithmetic: no OpenGL context is needed.

#include <gtest/gtest.h>

#include <cmath>

#include "Lumen.h"

namespace {

const double kPi = 3.14159265358979323846;

// EXPECT rather than ASSERT lets one call report x, y and z together; what names the failing case
// of a table.
void ExpectNear(const GPoint3d& actual, const GPoint3d& expected, double tol, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tol) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, tol) << what << " y";
    EXPECT_NEAR(actual.z, expected.z, tol) << what << " z";
}

// A snapshot of the camera pose. target is the point one unit ahead of the eye, not the point the
// camera was aimed at, so target - eye is the unit view direction; up is a unit direction, not a
// position.
struct EyeVectors
{
    GPoint3d eye, target, up;
};

EyeVectors Eye(const Lumen& view)
{
    GPoint3d v[3];
    view.getEyeVector(v);
    return {v[0], v[1], v[2]};
}

// With a unit vector as one operand this is the signed length of the other along it, which is how
// the tests split a move into right, up and forward parts.
double Dot(const GPoint3d& a, const GPoint3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

TEST(LumenCamera, InitialViewIsFromTheSouth)
{
    Lumen view;
    EXPECT_EQ(view.GetHomePosition(), 2);
    const EyeVectors e = Eye(view);
    ExpectNear(e.eye, GPoint3d(0, -0.5, 0.05), 1e-12, "eye");
    // The target is the eye plus a unit vector 22.5 degrees below north: -0.5 + 0.924 = 0.424 and
    // 0.05 - 0.383 = -0.333. The expected figures are rounded to three decimals, hence the wide
    // tolerance.
    ExpectNear(e.target, GPoint3d(0, 0.424, -0.333), 5e-4, "target");
    ExpectNear(e.up, GPoint3d(0, 0.383, 0.924), 5e-4, "up");
    double fovy, aspect, zNear, zFar;
    view.getPerspectiveParam(fovy, aspect, zNear, zFar);
    EXPECT_DOUBLE_EQ(fovy, 45.0);
    EXPECT_DOUBLE_EQ(aspect, 1.0);
    EXPECT_DOUBLE_EQ(zNear, 0.0004);
    EXPECT_DOUBLE_EQ(zFar, 50.0);
}

TEST(LumenCamera, PresetViewpoints)
{
    struct Case
    {
        int n;
        GPoint3d eye;
        GPoint3d lookHorizontal; // direction of the view projected on the ground
        const char* name;
    };
    // 7 and -1 expect the same as 0: a number without a viewpoint falls back to east instead of
    // failing.
    const Case cases[] = {
        {0, {0.5, 0, 0.05}, {-1, 0, 0}, "east"},
        {1, {-0.5, 0, 0.05}, {1, 0, 0}, "west"},
        {2, {0, -0.5, 0.05}, {0, 1, 0}, "south"},
        {3, {0, 0.5, 0.05}, {0, -1, 0}, "north"},
        {7, {0.5, 0, 0.05}, {-1, 0, 0}, "unknown number is east"},
        {-1, {0.5, 0, 0.05}, {-1, 0, 0}, "negative number is east"},
    };
    for (const Case& c : cases) {
        Lumen view;
        view.SetHomePosition(c.n);
        const EyeVectors e = Eye(view);
        ExpectNear(e.eye, c.eye, 1e-12, c.name);
        const GPoint3d f = e.target - e.eye;
        // 22.5 degrees below the horizontal, heading as named
        EXPECT_NEAR(f.z, -std::sin(22.5 * kPi / 180), 1e-12) << c.name;
        const double h = std::cos(22.5 * kPi / 180);
        ExpectNear(GPoint3d(f.x, f.y, 0), c.lookHorizontal * h, 1e-12, c.name);
        EXPECT_GT(e.up.z, 0.9) << c.name;
    }
    // Position 4 stands apart from the table because looking straight down leaves no horizontal
    // heading to compare, and its up vector is world y, so up.z is 0 instead of above 0.9.
    Lumen above;
    above.SetHomePosition(4);
    const EyeVectors e = Eye(above);
    ExpectNear(e.eye, GPoint3d(0, 0, 1), 1e-12, "above eye");
    ExpectNear(e.target - e.eye, GPoint3d(0, 0, -1), 1e-12, "above looks down");
    ExpectNear(e.up, GPoint3d(0, 1, 0), 1e-12, "above up");
}

TEST(LumenCamera, HomeResetsEyeAndModelButIn2DOnlyTheArea)
{
    Lumen view;
    view.MoveEyePositionEx(0.3, 0.2, 0.1);
    view.MoveModelPosition(1, 2, 3);
    view.Home();
    ExpectNear(Eye(view).eye, GPoint3d(0, -0.5, 0.05), 1e-12, "3D home eye");
    EXPECT_DOUBLE_EQ(view.getModelMatrix().m[12], 0.0);

    view.ChangeViewSize(100, 100);
    view.Set2DMode(true);
    view.MoveEyePositionEx(0.3, 0, 0);
    view.MoveModelPosition(1, 2, 3);
    // Zooming about a corner pixel both shrinks the area and shifts its centre off the origin, so
    // Home has to restore size and centre.
    ASSERT_TRUE(view.Zoom2d(10, 10, 4.0));
    const GPoint3d movedEye = Eye(view).eye;
    view.Home();
    ExpectNear(Eye(view).eye, movedEye, 1e-12, "2D home leaves the eye");
    EXPECT_DOUBLE_EQ(view.getModelMatrix().m[12], 0.0);
    EXPECT_DOUBLE_EQ(view.getModelMatrix().m[13], 0.0);
    GRect area;
    ASSERT_TRUE(view.GetViewArea2d(area));
    EXPECT_NEAR(area.Width(), 1.2, 1e-12);
    EXPECT_NEAR(area.Height(), 1.2, 1e-12);
    EXPECT_NEAR(area.Center().x, 0.0, 1e-12);
    EXPECT_NEAR(area.Center().y, 0.0, 1e-12);
}

TEST(LumenCamera, MoveEyePositionScalesAndMovesInTheCameraFrame)
{
    struct Case
    {
        double dx, dy, dz;
        double right, up, forward; // expected move along the camera's axes
        bool scaled;
        const char* name;
    };
    // The scaled call multiplies x and y by 0.0001 and z by 0.002, and -z is forward: -10 gives
    // 0.02 ahead. The unscaled call uses the same axes in world units.
    const Case cases[] = {
        {100, 0, 0, 0.01, 0, 0, true, "100 right is 0.01"},
        {0, 0, -10, 0, 0, 0.02, true, "-10 in z is 0.02 forward"},
        {0, -50, 0, 0, -0.005, 0, true, "-50 up is 0.005 down"},
        {0.1, 0.2, -0.3, 0.1, 0.2, 0.3, false, "unscaled"},
    };
    for (const Case& c : cases) {
        Lumen view;
        const EyeVectors before = Eye(view);
        GPoint3d right;
        {
            const GMatrix3d& e = view.getEyeMatrix();
            // The eye matrix maps camera coordinates to the world, so the point one unit along
            // camera x, less the eye, is the right axis, which getEyeVector does not return.
            right = e.Transform(GPoint3d(1, 0, 0)) - before.eye;
        }
        if (c.scaled)
            view.MoveEyePosition(c.dx, c.dy, c.dz);
        else
            view.MoveEyePositionEx(c.dx, c.dy, c.dz);
        const EyeVectors after = Eye(view);
        const GPoint3d move = after.eye - before.eye;
        EXPECT_NEAR(Dot(move, right), c.right, 1e-12) << c.name;
        EXPECT_NEAR(Dot(move, before.up), c.up, 1e-12) << c.name;
        EXPECT_NEAR(Dot(move, before.target - before.eye), c.forward, 1e-12) << c.name;
        ExpectNear(after.target - after.eye, before.target - before.eye, 1e-12, c.name);
    }
}

TEST(LumenCamera, ZoomInOutStepAndClamp)
{
    struct Case
    {
        double distance;
        double amount;
        double forward;
        const char* name;
    };
    // The step is a quarter of the distance, held to 0.1 and scaled by the amount: 0.2 / 4 = 0.05,
    // while 10 / 4 = 2.5 is cut to 0.1.
    const Case cases[] = {
        {0.2, 1.0, 0.05, "a quarter of 0.2"},    {10.0, 1.0, 0.1, "clamped at 0.1"},
        {0.2, -1.0, -0.05, "backwards"},         {0.2, 0.1, 0.005, "a tenth step"},
        {10.0, -1.0, -0.1, "clamped backwards"},
    };
    for (const Case& c : cases) {
        Lumen view;
        view.ChangeViewSize(200, 100);
        GPoint3d stored;
        view.GetEyePosition(stored);
        // the distance counts from the eye stored at the last repaint
        const GPoint3d p = stored + GPoint3d(0, 0, c.distance);
        const EyeVectors before = Eye(view);
        view.ZoomInOut(100, 50, p, c.amount);
        const EyeVectors after = Eye(view);
        const GPoint3d move = after.eye - before.eye;
        EXPECT_NEAR(Dot(move, before.target - before.eye), c.forward, 1e-9) << c.name;
        EXPECT_NEAR(move.Length(), std::fabs(c.forward), 1e-9) << c.name << ": centre moves straight";
    }
}

TEST(LumenCamera, ZoomOffCentreKeepsThePixelRay)
{
    // A move along the ray through the pixel: the new eye lies on the old ray.
    Lumen view;
    view.ChangeViewSize(200, 100);
    const GMatrix3d e0 = view.getEyeMatrix();
    view.Zoom(150, 20, 5.0); // no window: screen = client
    // In the old camera's coordinates the old eye is the origin and the view runs along -z, so the
    // new eye's position is the move itself. EXPECT is used because ASSERT does not compile in a
    // function that returns a value.
    const GPoint3d local = [&] {
        GMatrix3d inv;
        EXPECT_TRUE(e0.GetInverse(&inv));
        return inv.Transform(Eye(view).eye);
    }();
    // the ray through pixel (150, 20) in camera-local coordinates
    double fovy, aspect, zNear, zFar;
    view.getPerspectiveParam(fovy, aspect, zNear, zFar);
    // fovy * pi / 360 is half the angle in radians, so nh is the full height of the near plane.
    const double nh = std::tan(fovy * kPi / 360.0) * zNear * 2.0;
    const double nw = nh * aspect;
    // Pixel x = 150 is half way from the centre to the right edge, and y = 20 is 30 / 50 = 0.6 of
    // the way to the top; y is flipped because window y counts down.
    const double rx = (150 - 100) / 100.0 * nw * 0.5, ry = (50 - 20) / 50.0 * nh * 0.5;
    EXPECT_NEAR(local.z, -0.05, 1e-12);
    // Dividing by depth compares slopes, so the length of the step drops out. With aspect 2 they
    // are 0.5 * 2 * 0.4142 = 0.414 in x and 0.6 * 0.4142 = 0.249 in y.
    EXPECT_NEAR(local.x / -local.z, rx / zNear, 1e-9);
    EXPECT_NEAR(local.y / -local.z, ry / zNear, 1e-9);
}

TEST(LumenCamera, TurnEyeAngleKeepsTheEye)
{
    Lumen view;
    const EyeVectors before = Eye(view);
    view.TurnEyeAngle(kPi / 2, 0.0);
    EyeVectors after = Eye(view);
    ExpectNear(after.eye, before.eye, 1e-12, "yaw keeps eye");
    // looking north turned a quarter counter-clockwise looks west
    const GPoint3d f = after.target - after.eye;
    EXPECT_NEAR(f.x, -std::cos(22.5 * kPi / 180), 1e-12);
    EXPECT_NEAR(f.y, 0.0, 1e-12);

    Lumen tilt;
    // The difference is 90 - 67.5 = 22.5 degrees, the downward tilt of the starting view.
    tilt.TurnEyeAngle(0.0, kPi / 2 - 1.1780972450961724); // tilt up to the horizon
    after = Eye(tilt);
    ExpectNear(after.eye, before.eye, 1e-12, "pitch keeps eye");
    ExpectNear(after.target - after.eye, GPoint3d(0, 1, 0), 1e-12, "level view north");
}

TEST(LumenCamera, SetEyeMatrixFromThreePoints)
{
    struct Case
    {
        GPoint3d eye, target, up;
        const char* name;
    };
    // The third point is an up direction, not a position. Looking straight down needs y here,
    // since z would be parallel to the view and leave no perpendicular part.
    const Case cases[] = {
        {{0, -0.5, 0.05}, {0, 0.4, -0.3}, {0, 0, 1}, "south, tilted"},
        {{1, 1, 1}, {0, 0, 0}, {0, 0, 1}, "diagonal"},
        {{0.2, 0.1, 0.3}, {0.2, 0.1, 0.0}, {0, 1, 0}, "straight down"},
        {{-2, 3, 0.5}, {1, -1, 0.5}, {0, 0, 1}, "level"},
    };
    for (const Case& c : cases) {
        Lumen view;
        const GPoint3d pts[3] = {c.eye, c.target, c.up};
        view.setEyeMatrix(pts);
        const EyeVectors e = Eye(view);
        ExpectNear(e.eye, c.eye, 1e-12, c.name);
        const GPoint3d dir = (c.target - c.eye).GetUnit();
        ExpectNear(e.target - e.eye, dir, 1e-9, c.name);
        // up: unit, perpendicular to the view, on the side of the given up vector
        EXPECT_NEAR(e.up.Length(), 1.0, 1e-9) << c.name;
        EXPECT_NEAR(Dot(e.up, dir), 0.0, 1e-9) << c.name;
        // Taking away the part of up that lies along the view leaves the perpendicular part. In
        // the diagonal case (0, 0, 1) becomes (-1/3, -1/3, 2/3), which normalises to (-0.408,
        // -0.408, 0.816).
        const GPoint3d perp = c.up - dir * Dot(c.up, dir);
        ExpectNear(e.up, perp.GetUnit(), 1e-9, c.name);
    }
}

TEST(LumenCamera, CalcUpwardVector)
{
    struct Case
    {
        GPoint3d eye, target;
        double roll;
        GPoint3d up;
        const char* name;
    };
    const double s = 1.0 / std::sqrt(6.0);
    // Without roll the result is world z made perpendicular to the view, or y when the view is
    // vertical and z has no such part. A quarter turn of roll takes y to -x, counter-clockwise as
    // seen from the eye.
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 0}, 0.0, {0, 1, 0}, "vertical"},
        {{0, 0, 1}, {0, 0, 0}, kPi / 2, {-1, 0, 0}, "vertical, rolled"},
        {{1, 1, 1}, {0, 0, 0}, 0.0, {-s, -s, 2 * s}, "diagonal"},
        {{0, -1, 0}, {0, 0, 0}, 0.0, {0, 0, 1}, "level view"},
    };
    Lumen view;
    for (const Case& c : cases) {
        const GPoint3d pts[2] = {c.eye, c.target};
        GPoint3d up;
        view.calcUpwardVector(pts, c.roll, up);
        ExpectNear(up, c.up, 1e-9, c.name);
    }
}

TEST(LumenCamera, Zoom2dAndPan)
{
    Lumen view;
    view.ChangeViewSize(200, 100);
    GRect area;
    EXPECT_FALSE(view.GetViewArea2d(area)) << "2D operations fail in 3D mode";
    EXPECT_FALSE(view.Zoom2d(100, 50, 2.0));
    EXPECT_FALSE(view.MoveEyePosition2d(10, 0));
    GPoint w;
    EXPECT_FALSE(view.ToObjectXY(0, 0, w));

    view.Set2DMode(true);
    view.GeneralView2d();
    ASSERT_TRUE(view.GetViewArea2d(area));
    // the area fills the window: 1.2 high, twice as wide
    EXPECT_NEAR(area.Height(), 1.2, 1e-12);
    EXPECT_NEAR(area.Width(), 2.4, 1e-12);
    ASSERT_TRUE(view.ToObjectXY(0, 0, w));
    EXPECT_NEAR(w.x, -1.2, 1e-12) << "top left";
    EXPECT_NEAR(w.y, 0.6, 1e-12) << "top left, y up";
    // Pixels per world unit, 83.3 here, so a pan of 10 pixels is 0.12 units.
    const double s = 100 / 1.2;

    ASSERT_TRUE(view.Zoom2d(100, 50, 2.0));
    GRect zoomed;
    view.GetViewArea2d(zoomed);
    EXPECT_NEAR(zoomed.Width(), 1.2, 1e-12);
    EXPECT_NEAR(zoomed.Height(), 0.6, 1e-12);
    EXPECT_NEAR(zoomed.Center().x, 0.0, 1e-12);

    // zoom about an off-centre pixel keeps its world point
    GPoint before, after;
    view.ToObjectXY(30, 80, before);
    ASSERT_TRUE(view.Zoom2d(30, 80, 0.5));
    view.ToObjectXY(30, 80, after);
    EXPECT_NEAR(after.x, before.x, 1e-12);
    EXPECT_NEAR(after.y, before.y, 1e-12);

    // Returns to the general view, so that the area read earlier is again the starting point for
    // measuring the pans.
    view.GeneralView2d();
    ASSERT_TRUE(view.MoveEyePosition2d(10, 0));
    GRect moved;
    view.GetViewArea2d(moved);
    EXPECT_NEAR(moved.P0().x - area.P0().x, 10 / s, 1e-12);
    EXPECT_NEAR(moved.P0().y - area.P0().y, 0.0, 1e-12);
    ASSERT_TRUE(view.MoveEyePosition2d(0, 10));
    view.GetViewArea2d(moved);
    EXPECT_NEAR(moved.P0().y - area.P0().y, -10 / s, 1e-12) << "window y down is world y up";

    ASSERT_TRUE(view.SetCenter2d(GPoint(3, 4)));
    GPoint c;
    ASSERT_TRUE(view.GetCenter2d(c));
    EXPECT_NEAR(c.x, 3, 1e-12);
    EXPECT_NEAR(c.y, 4, 1e-12);
    ASSERT_TRUE(view.ZoomArea2d(GRect(0, 0, 1, 1)));
    view.GetViewArea2d(moved);
    // The unit square has not the 2:1 shape of the window, so the width grows to 2.0 around the
    // same centre and the whole square stays visible.
    EXPECT_NEAR(moved.Height(), 1.0, 1e-12);
    EXPECT_NEAR(moved.Width(), 2.0, 1e-12);
    EXPECT_NEAR(moved.Center().x, 0.5, 1e-12);
}

TEST(LumenCamera, ResizeIgnoresEmptySizes)
{
    Lumen view;
    view.ChangeViewSize(300, 150);
    // A size with either side zero or negative leaves the aspect at 300 / 150 = 2.0.
    view.ChangeViewSize(0, 10);
    view.ChangeViewSize(10, -1);
    double fovy, aspect, zNear, zFar;
    view.getPerspectiveParam(fovy, aspect, zNear, zFar);
    EXPECT_DOUBLE_EQ(aspect, 2.0);
    view.setPerspectiveParam(30, 5, 0.001, 10);
    view.getPerspectiveParam(fovy, aspect, zNear, zFar);
    EXPECT_DOUBLE_EQ(fovy, 30);
    EXPECT_DOUBLE_EQ(aspect, 5) << "not recomputed until the next resize";
    EXPECT_DOUBLE_EQ(zNear, 0.001);
    EXPECT_DOUBLE_EQ(zFar, 10);
}

TEST(LumenCamera, ModelMatrixOperations)
{
    Lumen view;
    view.TurnModelAngle(kPi / 2, 0.0);
    view.MoveModelPosition(1, 0, 0);
    // turn first, then move
    const GPoint3d p = view.getModelMatrix().Transform(GPoint3d(1, 0, 0));
    // (1, 0, 0) turns to (0, 1, 0) and moves to (1, 1, 0); in the other order it would end at (0,
    // 2, 0).
    ExpectNear(p, GPoint3d(1, 1, 0), 1e-12, "model transform");
}

TEST(LumenCamera, MoveToFliesSeventyPercentOfTheWay)
{
    Lumen view;
    view.ChangeViewSize(200, 100);
    GPoint3d stored;
    view.GetEyePosition(stored);
    const EyeVectors before = Eye(view);
    // 70 percent of 0.5 is 0.35, well past the 0.1 limit on a ZoomInOut step. The centre pixel
    // makes the move run along the view axis, whatever the direction to the point.
    view.MoveTo(100, 50, stored + GPoint3d(0.3, 0, 0.4), 123.0); // distance 0.5
    const GPoint3d move = Eye(view).eye - before.eye;
    EXPECT_NEAR(Dot(move, before.target - before.eye), 0.35, 1e-12);
    EXPECT_NEAR(move.Length(), 0.35, 1e-12);
}

TEST(LumenCamera, InSight)
{
    struct Case
    {
        GArea3d box;
        bool expected;
        const char* name;
    };
    // from the south: eye (0, -0.5, 0.05) looking north, 22.5 degrees down
    const Case cases[] = {
        {GArea3d(-0.1, -0.1, -0.1, 0.1, 0.1, 0.1), true, "around the origin"},
        {GArea3d(-0.1, -1.5, -0.1, 0.1, -1.0, 0.1), false, "behind the eye"},
        {GArea3d(-0.05, -0.55, 0.0, 0.05, -0.45, 0.1), true, "holding the eye"},
        {GArea3d(5.0, 0.0, 0.0, 5.1, 0.1, 0.1), false, "far off to the side"},
        {GArea3d(-0.1, 100.0, -0.1, 0.1, 100.1, 0.1), false, "beyond the far plane"},
    };
    // The starting far plane is 50, which puts the box at y = 100 out of sight. The box around the
    // eye has all eight corners outside the view volume, so a test of corners alone would reject
    // it.
    Lumen view;
    for (const Case& c : cases)
        EXPECT_EQ(view.inSight(c.box), c.expected) << c.name;
}
