// The map view's mouse handling on the sample town, rendered offscreen.

#include <VelkoraTestSupport.h>
#include <VelkoraRender.h>
#include <VelkoraViewerManager.h>

#include <Lumen.h>
#include <Nimbus.h>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sends mouse events straight to the view's handlers and reads the outcome from the eye vector,
// the model point, the flat view area or the pixels of an offscreen picture. The town fixture puts
// the camera at home position 2 and keeps the first picture, against which the marker test counts
// changed pixels. Tests that send several gestures go back to a home view in between, so that each
// is measured from a known camera. The bits below are combined into the flags argument of the
// handlers.
constexpr unsigned kLeft = 0x1, kRight = 0x2, kShift = 0x4, kControl = 0x8;
const QSize kSize(160, 120);

// The marker's red point, under the translucent magenta point drawn over it.
bool isMarkerRed(const QColor& c) { return c.red() > 200 && c.green() < 90 && c.blue() < 160; }

// Pixels within `radius` of (x, y) that are strongly red in `img` and were not in `before`.
int newRedAround(const QImage& img, const QImage& before, int x, int y, int radius)
{
    // The window is a square of 2 * radius + 1 pixels a side, so radius 6 looks at 13 x 13 = 169
    // pixels. Places outside img are skipped; before is read without a check of its own and must
    // be at least as large as img.
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (img.rect().contains(p) && isMarkerRed(img.pixelColor(p)) &&
                !isMarkerRed(before.pixelColor(p)))
                ++n;
        }
    }
    return n;
}

// getEyeVector fills three points, so the array needs room for all of them although one is used:
// v[0] is the eye, v[1] the point it looks at.
GPoint3d eyeOf(Lumen& gl)
{
    GPoint3d v[3];
    gl.getEyeVector(v);
    return v[0];
}

// Read together with eyeOf this tells the gestures apart: a pan shifts both points alike, a turn
// moves this one alone.
GPoint3d targetOf(Lumen& gl)
{
    GPoint3d v[3];
    gl.getEyeVector(v);
    return v[1];
}

class TownView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VelkoraTestGuiApp();
        ASSERT_TRUE(map.Create(kSize));
        ASSERT_TRUE(map.Load(VELKORA_SAMPLES_DIR L"/town-1.10", VelkoraFormat110));
        // Set before the baseline picture is taken: the marker test compares later pictures with
        // it pixel by pixel, which works only from the same camera.
        map.GL().SetHomePosition(2);
        first = map.Render();
        ASSERT_FALSE(first.isNull());
    }

    VelkoraOffscreenMap map;
    QImage first;
};

} // namespace

TEST_F(TownView, ControlDoubleClickSetsModelPointAndDrawsMarker)
{
    // This is (40, 90) in the 160 x 120 picture, so left of the middle and low in it, not the
    // middle of the window.
    const QPoint centre(kSize.width() / 4, kSize.height() * 3 / 4);
    map.View().onLButtonDblClk(kLeft, centre);
    EXPECT_FALSE(map.View().IsModelPoint()) << "without Control nothing is set";

    map.View().onLButtonDblClk(kLeft | kControl, centre);
    ASSERT_TRUE(map.View().IsModelPoint());
    const GPoint3d m = map.View().GetModelPoint();
    // The model point is one of the map's points.
    bool inStore = false;
    // The click has to choose a stored point; a position merely computed along the line of sight
    // would find no equal here.
    const NormalizedPointArray& store = map.Doc().GetNPoints();
    for (int i = 0; i < store.GetPointCount() && !inStore; ++i)
        inStore = *store.GetPoint(i) == m;
    EXPECT_TRUE(inStore);

    const QImage marked = map.Render();
    GPoint3d w;
    // The projection uses the camera of the picture just rendered, so x and y are the pixel where
    // the marker was drawn.
    ASSERT_TRUE(map.GL().ToWindowXYZ(m, w));
    const int x = static_cast<int>(std::lround(w.x));
    const int y = static_cast<int>(std::lround(w.y));
    EXPECT_GE(newRedAround(marked, first, x, y, 6), 9) << "marker at " << x << "," << y;

    // Control with the right button released clears it; the marker is gone.
    map.View().onRButtonUp(0, centre);
    EXPECT_TRUE(map.View().IsModelPoint()) << "without Control it stays";
    map.View().onRButtonUp(kControl, centre);
    EXPECT_FALSE(map.View().IsModelPoint());
    // x and y still hold because clearing the point does not move the camera, and the baseline is
    // the same first picture.
    EXPECT_EQ(newRedAround(map.Render(), first, x, y, 6), 0);
}

TEST_F(TownView, DragPansTurnsAndOrbits)
{
    const QPoint centre(kSize.width() / 2, kSize.height() / 2);
    struct Case
    {
        // The name also selects the checks below: a leading "pan" covers both pans, "turn" must
        // match in full, and whatever is left is judged as an orbit. Renaming a case can change
        // what it is tested for.
        const char* name;
        unsigned flags;
        bool modelPoint;
    } cases[] = {
        {"pan", kLeft, false},
        {"pan slowly", kLeft | kShift, false},
        {"turn", kLeft | kRight, false},
        {"orbit", kLeft | kControl, true},
        {"orbit about the vertical", kLeft | kControl | kShift, true},
    };
    for (const Case& c : cases) {
        map.GL().SetHomePosition(2);
        map.Render();
        if (c.modelPoint) {
            map.View().onLButtonDblClk(kLeft | kControl, centre);
            ASSERT_TRUE(map.View().IsModelPoint()) << c.name;
        } else {
            map.View().RemoveAll();
        }
        const GPoint3d eye0 = eyeOf(map.GL());
        const GPoint3d target0 = targetOf(map.GL());
        const GPoint3d m = map.View().GetModelPoint();
        // Control is taken out of the press and reaches the view with the move only: for "orbit"
        // the press carries 0x1 and the move 0x9. The orbit must therefore follow from the flags
        // of the move.
        map.View().onLButtonDown(c.flags & ~kControl, centre);
        map.View().onMouseMove(c.flags, centre + QPoint(30, 0));
        map.View().onLButtonUp(0, centre + QPoint(30, 0));
        const GPoint3d eye1 = eyeOf(map.GL());
        const GPoint3d target1 = targetOf(map.GL());
        if (std::string(c.name).rfind("pan", 0) == 0) {
            EXPECT_GT(Ortho::GetDistance(eye0, eye1), 1e-6) << c.name;
            // A pan keeps the viewing direction.
            const GPoint3d d0 = target0 - eye0, d1 = target1 - eye1;
            // Both points shifted by the same vector leave target minus eye unchanged, in length
            // as well as direction.
            EXPECT_NEAR(Ortho::GetDistance(d0, d1), 0.0, 1e-9) << c.name;
        } else if (std::string(c.name) == "turn") {
            EXPECT_NEAR(Ortho::GetDistance(eye0, eye1), 0.0, 1e-9) << "a turn keeps the eye";
            EXPECT_GT(Ortho::GetDistance(target0, target1), 1e-3) << c.name;
        } else {
            EXPECT_GT(Ortho::GetDistance(eye0, eye1), 1e-6) << c.name;
            // The eye may move only on a sphere around m. In the cases without a model point m is
            // read too, but this branch is not reached.
            EXPECT_NEAR(Ortho::GetDistance(eye0, m), Ortho::GetDistance(eye1, m), 1e-9)
                << c.name << ": an orbit keeps the distance to the model point";
        }
        // Without the left button a move does nothing.
        const GPoint3d before = eyeOf(map.GL());
        // The press is genuine and only the move reports no button, so the remembered press alone
        // must not move the camera.
        map.View().onLButtonDown(kLeft, centre);
        map.View().onMouseMove(0, centre + QPoint(40, 40));
        EXPECT_NEAR(Ortho::GetDistance(before, eyeOf(map.GL())), 0.0, 1e-12) << c.name;
        map.View().onLButtonUp(0, centre);
    }
}

TEST_F(TownView, Wheel)
{
    const QPoint centre(kSize.width() / 2, kSize.height() / 2);
    // 3D: towards the map point under the cursor, a tenth as far with Shift.
    const GPoint3d eye0 = eyeOf(map.GL());
    ASSERT_TRUE(map.View().onMouseWheel(0, 120, centre));
    const double full = Ortho::GetDistance(eye0, eyeOf(map.GL()));
    // Back to the home camera, so that the second distance is also measured from eye0.
    map.GL().SetHomePosition(2);
    map.Render();
    ASSERT_TRUE(map.View().onMouseWheel(kShift, 120, centre));
    const double tenth = Ortho::GetDistance(eye0, eyeOf(map.GL()));
    EXPECT_GT(full, 0.0);
    // The tolerance is half of the expected tenth: anything from 0.05 to 0.15 of the full step
    // passes.
    EXPECT_NEAR(tenth, full / 10.0, full * 0.05);

    // 3D with Control: along the pick ray.
    map.GL().SetHomePosition(2);
    map.Render();
    ASSERT_TRUE(map.View().onMouseWheel(kControl, -120, centre));
    EXPECT_GT(Ortho::GetDistance(eye0, eyeOf(map.GL())), 0.0);

    // 2D: factor 2 (1.2 with Shift); Control changes nothing there.
    struct Case
    {
        const char* name;
        unsigned flags;
        short delta;
        // The width seen before divided by the width seen after: 2.0 means half as much map is
        // visible. The two Shift factors are not inverses, as 1 / 1.2 is about 0.83 and not 0.8,
        // so a step in and a step out do not cancel.
        double factor;
    } cases[] = {
        {"in", 0, 120, 2.0},
        {"out", 0, -120, 0.5},
        {"shift in", kShift, 120, 1.2},
        {"shift out", kShift, -120, 0.8},
        {"control in", kControl, 120, 2.0},
    };
    map.GL().Set2DMode(true);
    for (const Case& c : cases) {
        // Every case starts from the whole flat view; otherwise the factors of earlier cases would
        // add up in the view area.
        map.GL().Home();
        map.Render();
        GRect before, after;
        ASSERT_TRUE(map.GL().GetViewArea2d(before)) << c.name;
        ASSERT_TRUE(map.View().onMouseWheel(c.flags, c.delta, centre)) << c.name;
        ASSERT_TRUE(map.GL().GetViewArea2d(after)) << c.name;
        EXPECT_NEAR(before.Width() / after.Width(), c.factor, 1e-6) << c.name;
    }
    map.GL().Set2DMode(false);
}

TEST_F(TownView, MoveModelPositionLooksStraightDown)
{
    const QPoint centre(kSize.width() / 2, kSize.height() / 2);
    map.View().onLButtonDblClk(kLeft | kControl, centre);
    ASSERT_TRUE(map.View().IsModelPoint());
    const GPoint3d m = map.View().GetModelPoint();
    map.View().MoveModelPosition(30);
    // Eye and target on the same vertical as the model point, with the eye above it, make the view
    // look straight down. The height itself is only required to be greater than that of the point.
    const GPoint3d eye = eyeOf(map.GL());
    EXPECT_NEAR(eye.x, m.x, 1e-9);
    EXPECT_NEAR(eye.y, m.y, 1e-9);
    EXPECT_GT(eye.z, m.z);
    const GPoint3d t = targetOf(map.GL());
    EXPECT_NEAR(t.x, m.x, 1e-9);
    EXPECT_NEAR(t.y, m.y, 1e-9);
}

// The compass appears in the bottom-left corner only when switched on.
TEST_F(TownView, CompassCorner)
{
    AppConfig& config = map.View().GetAppConfig();
    // A copy, whereas config refers to the view's own settings and so acts on the next picture.
    // Writing the copy back gives the second picture, which serves as the one without a compass.
    const AppConfig saved = config;
    config.SetCompassView(true);
    const QImage with = map.Render();
    config = saved;
    const QImage without = map.Render();
    const QPoint c(20, kSize.height() - 20);
    EXPECT_NE(with.pixelColor(c), without.pixelColor(c));
    // The north needle points up from the south: above the centre is reddish.
    const QColor north = with.pixelColor(c + QPoint(0, -8));
    EXPECT_GT(north.red(), north.green() + 20);
    // The opposite corner must be equal in both pictures, so the difference above comes from the
    // compass and not from a changed view.
    EXPECT_EQ(with.pixelColor(kSize.width() - 5, 5), without.pixelColor(kSize.width() - 5, 5));
}

// In 2D mode a left drag pans the flat view.
TEST_F(TownView, DragPansIn2D)
{
    map.GL().Set2DMode(true);
    map.GL().Home();
    map.Render();
    GPoint before, after;
    ASSERT_TRUE(map.GL().GetCenter2d(before));
    const QPoint p(kSize.width() / 2, kSize.height() / 2);
    map.View().onLButtonDown(kLeft, p);
    map.View().onMouseMove(kLeft, p + QPoint(20, 10));
    map.View().onLButtonUp(0, p + QPoint(20, 10));
    ASSERT_TRUE(map.GL().GetCenter2d(after));
    // Window y grows downwards and map y upwards, so a drag of (20, 10) lowers the centre's x and
    // raises its y.
    EXPECT_LT(after.x, before.x) << "dragging right moves the view to the left";
    EXPECT_GT(after.y, before.y) << "dragging down moves the view up: the map follows the cursor";
    map.GL().Set2DMode(false);
}

// Without a map the compass is not painted even when switched on.
TEST(EmptyView, NoCompassWithoutMap)
{
    VelkoraTestGuiApp();
    VelkoraOffscreenMap empty;
    ASSERT_TRUE(empty.Create(kSize));
    AppConfig& config = empty.View().GetAppConfig();
    const AppConfig saved = config;
    config.SetCompassView(true);
    const QImage with = empty.Render();
    config.SetCompassView(false);
    const QImage without = empty.Render();
    // Restored before the assertion below, which would leave the test at once if it failed.
    config = saved;
    ASSERT_FALSE(with.isNull());
    EXPECT_EQ(with, without);
}
