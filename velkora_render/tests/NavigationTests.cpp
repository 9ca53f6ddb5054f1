// Navigation of the map view that must never lose the map: the view from above, pans that
// keep the ground under the cursor, wheel zoom that stops short of the map, the compass.

#include <VelkoraFixture.h>
#include <VelkoraRender.h>
#include <VelkoraTestSupport.h>
#include <VelkoraViewerManager.h>

#include <Lumen.h>
#include <Nimbus.h>

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Drives the view through home positions, drags and wheel steps, and checks after each that the
// map is where it should be. Points are projected to window pixels for this, and pixels are sorted
// by colour into sky, bottom plane and map. Projections follow a render, so that they belong to
// the camera as it then stands. The town fixture saves the view's settings and puts them back
// after each test, while the view from above builds small maps of its own with extreme
// proportions.
constexpr unsigned kLeft = 0x1, kControl = 0x8;
const QSize kSize(160, 120);

bool IsSky(const QColor& c)
{
    // The differences of the three channels are added up: the exact colour gives 0, while 4 off in
    // each channel gives 12 and no longer counts.
    return std::abs(c.red() - 153) + std::abs(c.green() - 204) + std::abs(c.blue() - 255) < 12;
}
bool IsPlane(const QColor& c)
{
    // This colour is 153 + 126 + 26 = 305 away from the sky colour by the same measure, so no
    // pixel can pass both tests.
    return std::abs(c.red() - 0) + std::abs(c.green() - 78) + std::abs(c.blue() - 229) < 12;
}

// Pixels that show neither the sky nor the bottom plane: the map itself.
int MapPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Whatever is neither background counts, including edge pixels blended from a line and
            // the plane. The comparison adds 1 or 0.
            n += !IsSky(c) && !IsPlane(c);
        }
    return n;
}

// A map whose points span w × h metres (Bx north, Ly east), with one road edge across it.
void WriteMap(VelkoraFixture& f, int w, int h)
{
    // Points 1, 2 and 3 are the origin, the north end and the east end, and the view test reads
    // them by index 0, 1 and 2, so their order matters. Point 4 is the far corner and point 5 lies
    // inside, at a third of h (rounded down) and half of w.
    const std::string e = std::to_string(w), n = std::to_string(h);
    f.Write("point.csv", "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3",
            {"1,0,0,0,0,0,0,0,0,0", "2,0,0,0," + n + ",0,0,0,0,0", "3,0,0,0,0," + e + ",0,0,0,0",
             "4,0,0,3," + n + "," + e + ",0,0,0,0",
             "5,0,0,1," + std::to_string(h / 3) + "," + std::to_string(w / 2) + ",0,0,0,0"});
    // The one line joins points 1 and 4 and so runs diagonally from corner to corner.
    f.Write("line.csv", "ID,BPID,FPID,BLID,FLID", {"1,1,4,0,0"});
    f.Write("roadedge.csv", "ID,LID,LinkID", {"1,1,0"});
    f.Write("idx.csv", "No,Code,File", {"1,R001,roadedge.csv"});
}

double Distance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

class TownNavigation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VelkoraTestGuiApp();
        ASSERT_TRUE(map.Create(size));
        ASSERT_TRUE(map.Load(VELKORA_SAMPLES_DIR L"/town-1.10", VelkoraFormat110));
        // Taken before a test can change the settings. TearDown writes it back even when an
        // assertion ended the test early.
        saved = map.View().GetAppConfig();
        map.View().SetHomePosition(2);
        map.Render();
    }
    void TearDown() override { map.View().GetAppConfig() = saved; }

    // Renders first, so that the pixel belongs to the present camera even right after a mouse
    // event.
    QPointF Project(const GPoint3d& p)
    {
        map.Render();
        GPoint3d w;
        map.GL().ToWindowXYZ(p, w);
        return QPointF(w.x, w.y);
    }

    // A sideways drag of 200 pixels has to fit in, which the 160 pixels of kSize would not allow.
    const QSize size{320, 240};
    VelkoraOffscreenMap map;
    AppConfig saved;
};

} // namespace

TEST(AboveView, ShowsEveryPointOfTheMap)
{
    VelkoraTestGuiApp();
    struct Case
    {
        const char* name;
        // In a 4:3 picture the long east-west map is limited by the width and the long north-south
        // one by the height, so both directions of the fit are tried.
        int w, h; // metres east and north
    } cases[] = {
        {"square", 400, 400},
        {"long east-west", 2000, 60},
        {"long north-south", 60, 2000},
    };
    for (const Case& c : cases) {
        VelkoraFixture fixture;
        WriteMap(fixture, c.w, c.h);
        VelkoraOffscreenMap map;
        ASSERT_TRUE(map.Create(kSize)) << c.name;
        ASSERT_TRUE(map.Load(fixture.Folder(), VelkoraFormat110)) << c.name;
        map.View().SetHomePosition(4);
        map.Render();
        const NormalizedPointArray& store = map.Doc().GetNPoints();
        // Guards the fixed indices used at the end of the loop.
        ASSERT_EQ(store.GetPointCount(), 5) << c.name;
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (int i = 0; i < store.GetPointCount(); ++i) {
            GPoint3d w;
            ASSERT_TRUE(map.GL().ToWindowXYZ(*store.GetPoint(i), w)) << c.name;
            EXPECT_GE(w.x, 0.0) << c.name << " point " << i;
            EXPECT_LE(w.x, kSize.width()) << c.name << " point " << i;
            EXPECT_GE(w.y, 0.0) << c.name << " point " << i;
            EXPECT_LE(w.y, kSize.height()) << c.name << " point " << i;
            minX = std::min(minX, w.x);
            maxX = std::max(maxX, w.x);
            minY = std::min(minY, w.y);
            maxY = std::max(maxY, w.y);
        }
        // with a small margin only
        EXPECT_GT(std::max((maxX - minX) / kSize.width(), (maxY - minY) / kSize.height()), 0.85) << c.name;
        // east is right and north is up
        GPoint3d east, north;
        map.GL().ToWindowXYZ(*store.GetPoint(2), east);
        map.GL().ToWindowXYZ(*store.GetPoint(1), north);
        GPoint3d origin;
        map.GL().ToWindowXYZ(*store.GetPoint(0), origin);
        EXPECT_GT(east.x, origin.x) << c.name;
        // Window y grows downwards, so further north means a smaller y.
        EXPECT_LT(north.y, origin.y) << c.name;
    }
}

TEST_F(TownNavigation, TwoHundredPixelDragKeepsTheAnchorUnderTheCursor)
{
    enum Under
    {
        Map,
        Plane,
        Sky
    };
    struct Case
    {
        const char* name;
        Under under;
        QPoint near; // the press is the first pixel of that kind from here along the row
        // Each is 200 long as the sides of a right triangle: 120² + 160² = 200².
        QPoint drag; // 200 pixels
    } cases[] = {
        {"from a map line", Map, QPoint(20, 150), QPoint(120, 160)},
        {"from a map line, sideways", Map, QPoint(60, 200), QPoint(200, 0)},
        {"from the empty plane", Plane, QPoint(20, 200), QPoint(160, -120)},
        {"from the sky", Sky, QPoint(300, 6), QPoint(-120, 160)},
        {"from the sky, sideways", Sky, QPoint(40, 4), QPoint(200, 0)},
    };
    for (const Case& c : cases) {
        map.View().SetHomePosition(2);
        const QImage before = map.Render();
        QPoint from = c.near;
        auto kind = [&](const QColor& col) { return IsSky(col) ? Sky : IsPlane(col) ? Plane : Map; };
        // Walks right along the row and stops in the last column at the latest. If the row holds
        // no pixel of that kind, the assertion after it fails.
        while (from.x() < size.width() - 1 && kind(before.pixelColor(from)) != c.under)
            from.rx()++;
        ASSERT_EQ(kind(before.pixelColor(from)), c.under) << c.name;
        const QPoint to = from + c.drag;
        map.View().onLButtonDown(kLeft, from);
        // Copied at the press, to be projected again once the drag has ended.
        const GPoint3d anchor = map.View().GetNavigator().Anchor();
        EXPECT_LT(Distance(Project(anchor), from), 1.0) << c.name << ": the anchor is under the cursor";
        for (int i = 1; i <= 20; ++i) {
            // Each position is computed from the start and not from the previous step, so rounding
            // cannot build up: for (120, 160) step 1 is (6, 8) and step 20 the whole drag.
            map.View().onMouseMove(kLeft, from + c.drag * i / 20);
            map.Render();
        }
        map.View().onLButtonUp(0, to);
        EXPECT_LT(Distance(Project(anchor), to), 3.0) << c.name;
        EXPECT_GT(MapPixels(map.Render()), 100) << c.name << ": the map is still in view";
    }

    // the flat view: the map point under the press stays under the cursor
    map.GL().Set2DMode(true);
    map.GL().Home();
    map.Render();
    const QPoint from(60, 60), to(180, 220);
    GPoint w0, w1;
    // The map position under the press, read before anything moves. After the drag the release
    // pixel is converted the same way, and the two agree if the map followed the cursor.
    ASSERT_TRUE(map.GL().ToObjectXY(from.x(), from.y(), w0));
    map.View().onLButtonDown(kLeft, from);
    for (int i = 1; i <= 20; ++i) {
        map.View().onMouseMove(kLeft, from + (to - from) * i / 20);
        map.Render();
    }
    map.View().onLButtonUp(0, to);
    GRect area;
    ASSERT_TRUE(map.GL().GetViewArea2d(area));
    ASSERT_TRUE(map.GL().ToObjectXY(to.x(), to.y(), w1));
    // Map units per pixel, which turns the limit into 3 pixels whatever the zoom.
    const double perPixel = area.Width() / size.width();
    EXPECT_LT(std::hypot(w1.x - w0.x, w1.y - w0.y), 3 * perPixel) << "2D";
    map.GL().Set2DMode(false);
}

TEST_F(TownNavigation, TwentyWheelStepsNeverGiveAnEmptyPicture)
{
    const QPoint cursors[] = {QPoint(160, 180), QPoint(80, 220), QPoint(260, 140)};
    for (const QPoint& cursor : cursors) {
        map.View().SetHomePosition(2);
        map.Render();
        GPoint3d v[3];
        map.GL().getEyeVector(v);
        const GPoint3d start = v[0];
        for (int i = 0; i < 20; ++i) {
            // not handled (and no move) once no map point is near the ray
            map.View().onMouseWheel(0, 120, cursor);
            EXPECT_GT(MapPixels(map.Render()), 0)
                << "cursor " << cursor.x() << "," << cursor.y() << " step " << i;
        }
        map.GL().getEyeVector(v);
        // Without this check a wheel that never moved the eye would pass, as the unchanged picture
        // always shows the map.
        EXPECT_GT(Ortho::GetDistance(start, v[0]), 0.05) << "cursor " << cursor.x() << "," << cursor.y();
    }
}

TEST_F(TownNavigation, CompassFromStraightAboveWithNorthUpPointsUp)
{
    map.View().GetAppConfig().SetCompassView(true);
    const QPoint c(20, size.height() - 20);
    auto needleUp = [&](const QImage& img) {
        const QColor up = img.pixelColor(c + QPoint(0, -9));
        const QColor left = img.pixelColor(c + QPoint(-9, 0));
        // Red above and not to the left: a needle turned to the west, or a red patch over the
        // whole corner, fails.
        return up.red() > up.green() + 20 && !(left.red() > left.green() + 20);
    };
    // "上空全体"
    map.View().SetHomePosition(4);
    EXPECT_TRUE(needleUp(map.Render())) << "from above";
    // "■": straight above the model point
    map.View().SetHomePosition(2);
    map.Render();
    map.View().onLButtonDblClk(kLeft | kControl, QPoint(size.width() / 2, size.height() * 3 / 4));
    ASSERT_TRUE(map.View().IsModelPoint());
    map.View().MoveModelPosition(30);
    EXPECT_TRUE(needleUp(map.Render())) << "above the model point";
    // remainder brings the angle into -π to π, so a value just below a full turn also counts as
    // zero.
    EXPECT_NEAR(std::remainder(LumenNavigator::CompassAngle(map.GL()), 2 * 3.14159265358979323846), 0.0,
                1e-9);
}
