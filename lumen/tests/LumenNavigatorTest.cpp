// Drags and wheel steps of the camera controller on an offscreen view of a ground square.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "Lumen.h"
#include "TestApp.h"

namespace {

// Exercises mouse and wheel navigation without a window by feeding in presses, moves and zoom
// steps, then measuring where the camera or a known world point ends up. The fixture holds one
// view, one scene and one navigator, and starts each test at home position 2 with a first repaint.
// Eye and target change as soon as the camera does, while picks and projections use the state of
// the last repaint, so the tests repaint before they look at pixels or window positions. Angles
// are in radians and window rows count downwards.
constexpr unsigned kLeft = 0x1, kRight = 0x2, kShift = 0x4, kControl = 0x8;
const double kPi = 3.14159265358979323846;
const QSize kSize(320, 240);

// A grey ground square at z = 0, seen from the south (home position 2):
//
//   sky                      (rows near the top)
//   ---------- horizon ----------
//   empty plane beyond y = 0.5 (nothing drawn)
//   +-----------------------+ y = 0.5
//   |  grey square, z = 0   |
//   +-----------------------+ y = -0.5, under the eye at (0, -0.5, 0.05)
class GroundScene : public LumenDrawEvent
{
public:
    void OnDraw(Lumen*) override
    {
        glColor4f(0.5f, 0.5f, 0.5f, 1);
        glBegin(GL_QUADS);
        glVertex3d(-0.5, -0.5, 0);
        glVertex3d(0.5, -0.5, 0);
        glVertex3d(0.5, 0.5, 0);
        glVertex3d(-0.5, 0.5, 0);
        glEnd();
    }
};

const GArea3d kExtent(-0.5, -0.5, 0.0, 0.5, 0.5, 0.0);
const QColor kSky(153, 204, 255);
// Half of 255 is 127.5, expected to be stored as 128. The tests compare this colour exactly, so
// changing the one drawn by GroundScene means changing it here too.
const QColor kGrey(128, 128, 128);

class LumenNavigatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        view.AddDrawEvent(&scene);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a view that
        // has no framebuffer.
        ASSERT_TRUE(view.CreateOffscreen(kSize));
        view.SetHomePosition(2);
        // The first press of a test picks before any move, so the matrices and depth of the home
        // view must already be there.
        view.RenderOffscreen();
    }

    GPoint3d Eye()
    {
        GPoint3d v[3];
        view.getEyeVector(v);
        return v[0];
    }
    GPoint3d Target()
    {
        // getEyeVector fills eye, target and up direction in that order. It reads the current
        // camera, so no repaint is needed first.
        GPoint3d v[3];
        view.getEyeVector(v);
        return v[1];
    }
    // Window position of p in a fresh repaint.
    QPointF Project(const GPoint3d& p)
    {
        // ToWindowXYZ projects with the matrices of the last repaint; without this one, a camera
        // that has just moved would give the old position.
        view.RenderOffscreen();
        GPoint3d w;
        view.ToWindowXYZ(p, w);
        return QPointF(w.x, w.y);
    }
    // Press at from, move to `to` in steps with a repaint after each, release.
    void Drag(const QPoint& from, const QPoint& to, unsigned flags, const GPoint3d* centre = nullptr,
              int steps = 10)
    {
        // The anchor is picked from the picture as it stands, so the view must have been repainted
        // since its last camera change.
        nav.Press(from, LumenNavigator::PointUnderCursor(view, from, 0.0, kExtent), 0.0);
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing makes the last step land exactly on `to`. From (60, 200)
            // to (260, 200) in 10 steps, the cursor advances 20 pixels at a time.
            const QPoint p = from + (to - from) * i / steps;
            nav.Move(view, flags, p, centre);
            view.RenderOffscreen();
        }
        nav.Release();
    }

    Lumen view;
    GroundScene scene;
    LumenNavigator nav;
};

double Distance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

} // namespace

TEST_F(LumenNavigatorTest, PanKeepsTheAnchorUnderTheCursor)
{
    struct Case
    {
        const char* name;
        QPoint from, to; // 200 pixels apart
        QColor under;    // what the press lands on
    } cases[] = {
        {"ground, sideways", QPoint(60, 200), QPoint(260, 200), kGrey},
        {"ground, up and left", QPoint(200, 220), QPoint(80, 60), kGrey},
        {"sky", QPoint(160, 10), QPoint(40, 170), kSky},
        {"sky, looking up", QPoint(180, 20), QPoint(300, 180), kSky},
    };
    for (const Case& c : cases) {
        view.SetHomePosition(2);
        // Compared as a std::string because name is a plain pointer. The turn comes after the
        // reset to home, which would undo it, and before the repaint that the pick relies on.
        if (c.name == std::string("sky, looking up"))
            view.TurnEyeAngle(0.0, 0.6); // look up so that sky fills the lower rows too
        const QImage before = view.RenderOffscreen();
        // Guards the case itself: if the press pixel shows something else, the checks below would
        // test a different kind of anchor.
        ASSERT_EQ(before.pixelColor(c.from), c.under) << c.name;
        // Same arguments as the pick inside Drag, with no camera change in between, so this is the
        // point the navigator will hold on to.
        const GPoint3d anchor = LumenNavigator::PointUnderCursor(view, c.from, 0.0, kExtent);
        EXPECT_LT(Ortho::GetDistance(anchor, Eye()), 3.0) << c.name << ": never the far end of the ray";
        EXPECT_LT(Distance(Project(anchor), c.from), 1.0) << c.name;
        // Target minus eye stays the same only if both are shifted by the same vector, which is
        // how a pan is told from a turn.
        const GPoint3d d0 = Target() - Eye();
        Drag(c.from, c.to, kLeft);
        EXPECT_LT(Distance(Project(anchor), c.to), 3.0) << c.name;
        EXPECT_NEAR(Ortho::GetDistance(Target() - Eye(), d0), 0.0, 1e-9)
            << c.name << ": a pan keeps the direction";
    }
}

TEST_F(LumenNavigatorTest, AnchorOffTheDrawnSceneLiesOnTheGroundHeight)
{
    // Just below the horizon nothing is drawn: the ray meets the ground height beyond the square.
    const QImage img = view.RenderOffscreen();
    // Walks down column 160 to the first row that is not sky, the far edge of the square; row - 1
    // is then the last sky row above it. The height test comes first so that no pixel is read
    // outside the image.
    int row = 0;
    while (row < kSize.height() && img.pixelColor(160, row) == kSky)
        ++row;
    ASSERT_GT(row, 0);
    const QPoint below(160, row - 1);
    const GPoint3d a = LumenNavigator::PointUnderCursor(view, below, -0.01, kExtent);
    // the ray of a row above the square's far edge still descends: it meets z = -0.01 ahead
    EXPECT_NEAR(a.z, -0.01, 1e-9);
    // The far edge is 1.0 ahead of the eye and 0.05 below it. A ray just over that edge sinks
    // slightly less than 0.05 per unit, so it reaches z = -0.01 a little beyond 1.2 ahead, near y
    // = 0.7.
    EXPECT_GT(a.y, 0.5);
    EXPECT_LT(Distance(Project(a), below), 1.0);
    // a ray that meets that height only far beyond the scene counts as sky
    const GPoint3d far = LumenNavigator::PointUnderCursor(view, below, -0.5, kExtent);
    // On the same slope, z = -0.5 lies 0.55 below the eye and so about 11 units ahead, for a
    // square only 1 wide. The sky rule must then give a nearer point, still above that height.
    EXPECT_GT(far.z, -0.5);
    EXPECT_LT(Ortho::GetDistance(far, Eye()), 1.0);
}

TEST_F(LumenNavigatorTest, GroundDraggedAboveTheHorizonKeepsTheEyeAboveTheFloor)
{
    double fovy, aspect, zNear, zFar;
    view.getPerspectiveParam(fovy, aspect, zNear, zFar);
    // the top row looks along the horizon: a ground point cannot follow the cursor above it
    Drag(QPoint(160, 200), QPoint(160, -200), kLeft);
    // The drag climbs 40 pixels a step and leaves the window at the top after the fifth. The
    // ground height is 0, so the floor for the eye is kZoomStop near distances above it; the
    // factor only allows for rounding.
    EXPECT_GE(Eye().z, LumenNavigator::kZoomStop * zNear * (1 - 1e-9));
}

TEST_F(LumenNavigatorTest, ShiftPansAFifthAndTheFlatViewFollowsTheCursor)
{
    const QPoint from(60, 200), to(260, 200);
    Drag(from, to, kLeft);
    const double full = Ortho::GetDistance(Eye(), GPoint3d(0, -0.5, 0.05));
    // Back to the same start: both distances are measured from the home eye, so the first pan
    // would otherwise be counted in the second.
    view.SetHomePosition(2);
    view.RenderOffscreen();
    Drag(from, to, kLeft | kShift);
    const double slow = Ortho::GetDistance(Eye(), GPoint3d(0, -0.5, 0.05));
    EXPECT_NEAR(slow, full * LumenNavigator::kSlowPan, full * 1e-6);

    view.Set2DMode(true);
    view.Home();
    view.RenderOffscreen();
    GPoint w0, w1;
    const QPoint down(140, 40); // 200 pixels to the right and down
    ASSERT_TRUE(view.ToObjectXY(down.x(), down.y(), w0));
    Drag(down, down + QPoint(120, 160), kLeft);
    // Drag has repainted after its last move, so this reads the world point now under the release
    // pixel. It must equal the one under the press.
    ASSERT_TRUE(view.ToObjectXY(down.x() + 120, down.y() + 160, w1));
    EXPECT_NEAR(w0.x, w1.x, 1e-9);
    EXPECT_NEAR(w0.y, w1.y, 1e-9);
}

TEST_F(LumenNavigatorTest, OrbitAndTurn)
{
    const GPoint3d centre(0.1, 0.2, 0.0);
    struct Case
    {
        const char* name;
        unsigned flags;
        QPoint move;
    } cases[] = {
        {"orbit", kLeft | kControl, QPoint(50, 30)},
        {"orbit about the vertical", kLeft | kControl | kShift, QPoint(50, 30)},
        {"orbit tilting", kLeft | kControl | kShift, QPoint(20, 40)},
        {"turn", kLeft | kRight, QPoint(50, 30)},
        {"turn with Control but no centre", kLeft | kRight | kControl, QPoint(50, 30)},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        view.SetHomePosition(2);
        view.RenderOffscreen();
        const GPoint3d e0 = Eye(), t0 = Target();
        // rfind with position 0 is a prefix test. The case names choose the checks here and below,
        // so renaming a case changes what is verified.
        const bool orbit = name.rfind("orbit", 0) == 0;
        // A single step applies the whole move at once. Only the orbit cases pass a centre;
        // Control without one must behave as a plain turn.
        Drag(QPoint(100, 100), QPoint(100, 100) + c.move, c.flags, orbit ? &centre : nullptr, 1);
        const GPoint3d e1 = Eye(), t1 = Target();
        if (orbit) {
            EXPECT_NEAR(Ortho::GetDistance(e0, centre), Ortho::GetDistance(e1, centre), 1e-12) << name;
        } else {
            EXPECT_NEAR(Ortho::GetDistance(e0, e1), 0.0, 1e-12) << name << ": the eye stays";
            // yaw 0.05 about the vertical, pitch 0.03 up
            const double h0 = std::atan2(t0.y - e0.y, t0.x - e0.x), h1 = std::atan2(t1.y - e1.y, t1.x - e1.x);
            // 50 pixels give 0.05, so 0.001 radian a pixel; a drag to the right increases the
            // counterclockwise heading. The view starts out facing north, far from the jump of
            // atan2 at the west, so the plain difference is enough.
            EXPECT_NEAR(h1 - h0, 0.05, 1e-9) << name;
            // asin of the height difference is the pitch only because target and eye are one unit
            // apart.
            EXPECT_NEAR(std::asin(t1.z - e1.z) - std::asin(t0.z - e0.z), 0.03, 1e-9) << name;
        }
        if (name == "orbit about the vertical") {
            EXPECT_NEAR(e1.z, e0.z, 1e-12) << name;
            EXPECT_NEAR(t1.z - e1.z, t0.z - e0.z, 1e-12) << name << ": same tilt";
        }
        if (name == "orbit tilting") {
            // about the axis through the centre along the camera's right vector (+x from the south)
            EXPECT_NEAR(e1.x, e0.x, 1e-12) << name;
            // Shows that the camera did move; an orbit that did nothing would pass the distance
            // and x checks.
            EXPECT_GT(std::fabs(e1.z - e0.z), 1e-4) << name;
        }
    }
    // Moves do nothing without the left button or before a press.
    const GPoint3d e = Eye();
    nav.Press(QPoint(10, 10), GPoint3d());
    EXPECT_FALSE(nav.Move(view, 0, QPoint(60, 60), nullptr));
    nav.Release();
    EXPECT_FALSE(nav.Move(view, kLeft, QPoint(90, 90), nullptr));
    EXPECT_NEAR(Ortho::GetDistance(Eye(), e), 0.0, 1e-15);
}

TEST_F(LumenNavigatorTest, TwentyWheelStepsStopShortOfThePoint)
{
    double fovy, aspect, zNear, zFar;
    view.getPerspectiveParam(fovy, aspect, zNear, zFar);
    const QPoint cursor(200, 200);
    GPoint3d p;
    // Picked once and kept for all the steps, so the zoom heads for one fixed point even when the
    // picture changes.
    ASSERT_TRUE(view.ToObjectXYZ(cursor.x(), cursor.y(), p));
    ASSERT_NEAR(p.z, 0.0, 1e-3);
    double last = Ortho::GetDistance(Eye(), p);
    for (int i = 0; i < 20; ++i) {
        LumenNavigator::ZoomTowards(view, cursor.x(), cursor.y(), p, 1.0);
        const QImage img = view.RenderOffscreen();
        GPoint3d v[3];
        view.getEyeVector(v);
        GVector3d axis(v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z);
        // Projection of the eye-to-point vector on the unit view axis. The near plane cuts by this
        // depth, not by the straight distance, which is larger for a point off the axis.
        const double depth = (p.x - v[0].x) * axis.x + (p.y - v[0].y) * axis.y + (p.z - v[0].z) * axis.z;
        const double dist = Ortho::GetDistance(v[0], p);
        // Equality is allowed because a step at the stop may leave the eye where it is.
        EXPECT_LE(dist, last + 1e-12) << "step " << i;
        EXPECT_GE(depth, LumenNavigator::kZoomStop * zNear * (1 - 1e-9)) << "step " << i;
        EXPECT_EQ(img.pixelColor(cursor), kGrey) << "step " << i << ": the ground is still there";
        GPoint3d w;
        view.ToWindowXYZ(p, w);
        EXPECT_LT(Distance(QPointF(w.x, w.y), cursor), 1.0) << "step " << i;
        last = dist;
    }
    // a step out moves back as Lumen's zoom does
    LumenNavigator::ZoomTowards(view, cursor.x(), cursor.y(), p, -1.0);
    EXPECT_GT(Ortho::GetDistance(Eye(), p), last);
}

TEST_F(LumenNavigatorTest, ViewAboveFitsTheExtentInTheWindow)
{
    struct Case
    {
        const char* name;
        GArea3d extent;
        QSize size;
    } cases[] = {
        {"square", GArea3d(-0.5, -0.5, -0.05, 0.5, 0.5, 0.02), QSize(320, 240)},
        {"long east-west", GArea3d(-0.5, -0.04, 0.0, 0.5, 0.04, 0.0), QSize(320, 240)},
        {"long north-south", GArea3d(-0.04, -0.5, 0.0, 0.04, 0.5, 0.0), QSize(320, 240)},
        {"square in a tall window", GArea3d(-0.5, -0.5, 0.0, 0.5, 0.5, 0.1), QSize(120, 240)},
        {"off centre", GArea3d(0.1, 0.2, 0.0, 0.4, 0.3, 0.0), QSize(320, 240)},
    };
    for (const Case& c : cases) {
        // Set before ViewAbove, since the fit depends on the window's proportions.
        view.ChangeViewSize(c.size.width(), c.size.height());
        LumenNavigator::ViewAbove(view, c.extent);
        EXPECT_EQ(view.GetHomePosition(), 4) << c.name;
        GPoint3d v[3];
        view.getEyeVector(v);
        EXPECT_NEAR(v[2].y, 1.0, 1e-12) << c.name << ": north up";
        EXPECT_NEAR(v[1].z - v[0].z, -1.0, 1e-12) << c.name << ": straight down";
        view.RenderOffscreen();
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        // The bits of i choose the low or high value per axis: i = 5 takes b.x, a.y and b.z. Both
        // heights are needed, as the upper corners are nearer the eye and project further
        // outwards.
        for (int i = 0; i < 8; ++i) {
            const GPoint3d& a = c.extent.p0;
            const GPoint3d& b = c.extent.p1;
            const GPoint3d corner(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z);
            GPoint3d w;
            ASSERT_TRUE(view.ToWindowXYZ(corner, w));
            minX = std::min(minX, w.x);
            maxX = std::max(maxX, w.x);
            minY = std::min(minY, w.y);
            maxY = std::max(maxY, w.y);
        }
        EXPECT_GE(minX, 0.0) << c.name;
        EXPECT_GE(minY, 0.0) << c.name;
        EXPECT_LE(maxX, c.size.width()) << c.name;
        EXPECT_LE(maxY, c.size.height()) << c.name;
        // a small margin: the extent fills one direction of the window to at least 90 %
        EXPECT_GT(std::max((maxX - minX) / c.size.width(), (maxY - minY) / c.size.height()), 0.9) << c.name;
    }
}

TEST_F(LumenNavigatorTest, CompassAngleFollowsTheUpDirectionWhenLookingStraightDown)
{
    struct Case
    {
        const char* name;
        GPoint3d eye, target; // a vertical view takes its up vector from calcUpwardVector
        double roll;
        double angle;
    } cases[] = {
        {"straight down, north up", GPoint3d(0.1, 0.2, 0.5), GPoint3d(0.1, 0.2, 0.0), 0.0, 0.0},
        {"straight down, east up", GPoint3d(0.1, 0.2, 0.5), GPoint3d(0.1, 0.2, 0.0), -kPi / 2, kPi / 2},
        {"towards the north", GPoint3d(0, -0.5, 0.1), GPoint3d(0, 0, 0), 0.0, 0.0},
        {"towards the west", GPoint3d(0.5, 0, 0.1), GPoint3d(0, 0, 0), 0.0, 3 * kPi / 2},
    };
    for (const Case& c : cases) {
        GPoint3d pts[3] = {c.eye, c.target, GPoint3d()};
        // Fills the up vector from eye, target and roll, so it must run before the three points
        // are handed to the view.
        view.calcUpwardVector(pts, c.roll, pts[2]);
        view.setEyeMatrix(pts);
        const double a = LumenNavigator::CompassAngle(view);
        // Folds the difference into -pi to pi, so angles a full turn apart count as equal: -pi / 2
        // against 3 * pi / 2 gives 0.
        const double diff = std::remainder(a - c.angle, 2 * kPi);
        EXPECT_NEAR(diff, 0.0, 1e-9) << c.name << ": " << a;
    }
    view.SetHomePosition(4);
    EXPECT_NEAR(std::remainder(LumenNavigator::CompassAngle(view), 2 * kPi), 0.0, 1e-12) << "home 4";
}

TEST_F(LumenNavigatorTest, AClickIsAShortPressWithoutADrag)
{
    struct Case
    {
        const char* name;
        QPoint moveTo;    // a move while pressed (the press point: none)
        QPoint releaseAt; // relative to the press
        bool otherButton;
        bool click;
    };
    const QPoint at(160, 180);
    const Case cases[] = {
        {"in place", QPoint(), QPoint(), false, true},
        {"3 pixels off", QPoint(), QPoint(3, 0), false, true},
        {"4 pixels off", QPoint(), QPoint(4, 0), false, false},
        {"dragged away and back", QPoint(30, 0), QPoint(), false, false},
        {"right button meanwhile", QPoint(), QPoint(), true, false},
    };
    for (const Case& c : cases) {
        nav.Press(at, GPoint3d(), 0.0);
        // A null offset means no Move call at all, which keeps the in-place cases free of any
        // drag.
        if (!c.moveTo.isNull())
            nav.Move(view, kLeft, at + c.moveTo, nullptr);
        if (c.otherButton)
            nav.CancelClick();
        // Asked before Release, which ends the press and makes any later answer false. The case
        // dragged away and back is released on the press point, so the end position alone cannot
        // decide.
        EXPECT_EQ(nav.IsClick(at + c.releaseAt), c.click) << c.name;
        nav.Release();
        EXPECT_FALSE(nav.IsClick(at)) << c.name << ": released";
    }
    nav.Press(at, GPoint3d(), 0.0);
    // Waits in real time, 50 ms past the limit, with the cursor unmoved, so only the duration can
    // rule out the click.
    std::this_thread::sleep_for(std::chrono::milliseconds(LumenNavigator::kClickTimeMs + 50));
    EXPECT_FALSE(nav.IsClick(at)) << "held too long";
    nav.Release();
}
