// The view window driven by Qt Test's mouse simulation (needs a display, e.g. xvfb-run).

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "Lumen.h"
#include "TestApp.h"

namespace {

using Log = std::vector<std::string>;

// Formats one log entry, so that tests can compare whole event sequences as strings: a press at
// (50, 40) becomes "down(50,40)".
std::string At(const char* what, const QPoint& p)
{
    return std::string(what) + "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
}

// Records the calls overridden here in order of arrival. The flags are dropped, so tests compare
// only the kind and position of an event.
class MouseLog : public LumenMouseEvent
{
public:
    Log log;
    void onLButtonDown(unsigned int, QPoint p) override { log.push_back(At("down", p)); }
    void onMouseMove(unsigned int, QPoint p) override { log.push_back(At("move", p)); }
    void onLButtonUp(unsigned int, QPoint p) override { log.push_back(At("up", p)); }
    void onLButtonDblClk(unsigned int, QPoint p) override { log.push_back(At("dblclk", p)); }
    void onRButtonDown(unsigned int, QPoint p) override { log.push_back(At("rdown", p)); }
    void onRButtonUp(unsigned int, QPoint p) override { log.push_back(At("rup", p)); }
};

// The same recording on the command side. Tests compare its log with that of MouseLog to see which
// of the two receivers the view chose for an event.
class CommandLog : public LumenCommand
{
public:
    Log log;
    unsigned int lastFlags = 0;
    void onLButtonDown(Lumen*, unsigned int f, const QPoint& p) override
    {
        lastFlags = f;
        log.push_back(At("down", p));
    }
    void onMouseMove(Lumen*, unsigned int, const QPoint& p) override { log.push_back(At("move", p)); }
    void onLButtonUp(Lumen*, unsigned int, const QPoint& p) override { log.push_back(At("up", p)); }
    void onClick(Lumen*, unsigned int, const QPoint& p) override { log.push_back(At("click", p)); }
    void onRButtonDown(Lumen*, unsigned int, const QPoint& p) override { log.push_back(At("rdown", p)); }
    void onRButtonUp(Lumen*, unsigned int, const QPoint& p) override { log.push_back(At("rup", p)); }
    // While hooked, the message hook logs presses and returns swallow for them (0 lets them pass).
    bool hooked = false;
    int swallow = 0;
    int onMessage(Lumen*, QEvent* e, qintptr*) override
    {
        if (!hooked || e->type() != QEvent::MouseButtonPress)
            return 0;
        log.push_back("message");
        return swallow;
    }
};

// Draws the ground at z = 0 and counts the passes.
class CountingScene : public LumenDrawEvent
{
public:
    // Counts the 3D pass, while paints counts the 2D pass. Tests compare the two to tell which
    // pass ran, and poll draws to wait for a frame.
    int draws = 0;
    int paints = 0;
    int swallowPresses = 0;
    void OnDraw(Lumen*) override
    {
        ++draws;
        // Half intensity is 0.5 * 255 = 127.5, read back as 128; the pixel tests look for that
        // grey where the ground is seen.
        glColor4f(0.5f, 0.5f, 0.5f, 1);
        glBegin(GL_QUADS);
        glVertex3d(-0.5, -0.5, 0);
        glVertex3d(0.5, -0.5, 0);
        glVertex3d(0.5, 0.5, 0);
        glVertex3d(-0.5, 0.5, 0);
        glEnd();
    }
    void OnPaintB(Lumen*, QPainter&) override { ++paints; }
    int onMessage(Lumen*, QEvent* e, qintptr*) override
    {
        return swallowPresses && e->type() == QEvent::MouseButtonPress ? 1 : 0;
    }
};

// Shows a 200 x 150 host with a view inside, registers one draw event and one mouse event, and
// hands the tests the pane to send input to. The command isn't running until a test calls Run,
// because the routing of mouse input depends on that.
class LumenWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at this point with host still null; googletest runs
        // TearDown all the same.
        if (!HasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        TestApp();
        host = new QWidget;
        host->resize(200, 150);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
        ASSERT_TRUE(view.Create(host));
        view.AddDrawEvent(&scene);
        view.SetMouseEvent(&mouse);
        view.GroupID(42);
        pane = view.PaneWnd();
        ASSERT_NE(pane, nullptr);
        // Tests start from a finished frame. Repaints arrive as events, so the wait has to run the
        // event loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return scene.draws > 0; }, 5000)) << "first repaint";
    }
    void TearDown() override
    {
        // The command is ended while the host still exists. After a skipped SetUp host is null,
        // which delete accepts.
        command.Exit(true);
        delete host;
    }
    // Waits for a frame drawn after this call. Call it before any events are processed after the
    // request, or that frame has already been counted and the wait runs out after 5 seconds. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    void WaitForRepaint()
    {
        const int before = scene.draws;
        ASSERT_TRUE(QTest::qWaitFor([&] { return scene.draws > before; }, 5000));
    }
    // Returns how far one wheel notch (angle 120) moves the eye. Home puts the view back first, so
    // results for different modifiers start from the same place and can be compared.
    double WheelMove(Qt::KeyboardModifiers mods)
    {
        view.Home();
        view.UpdateView();
        WaitForRepaint();
        GPoint3d before[3], after[3];
        view.getEyeVector(before);
        const QPoint local(100, 75);
        QWheelEvent wheel(QPointF(local), QPointF(pane->mapToGlobal(local)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, mods, Qt::NoScrollPhase, false);
        // sendEvent delivers the event before it returns, so the eye can be read right away
        // without running the event loop.
        QApplication::sendEvent(pane, &wheel);
        view.getEyeVector(after);
        return (after[0] - before[0]).Length();
    }

    Lumen view;
    CountingScene scene;
    MouseLog mouse;
    CommandLog command;
    QWidget* host = nullptr;
    QWidget* pane = nullptr;
};

} // namespace

TEST_F(LumenWindow, WindowCoversItsParentAndRenders)
{
    EXPECT_EQ(view.BaseWnd(), host);
    EXPECT_EQ(view.FormRect(), QRect(0, 0, 200, 150));
    EXPECT_TRUE(view.HasGLContext());
    const QImage img = view.LastRenderedImage();
    ASSERT_EQ(img.size(), QSize(200, 150));
    // Row 5 is near the top and row 140 near the bottom of the 150 rows, so one sample falls on
    // the background and the other on the quad.
    EXPECT_EQ(img.pixelColor(100, 5), QColor(153, 204, 255)) << "sky";
    EXPECT_EQ(img.pixelColor(100, 140), QColor(128, 128, 128)) << "ground";
    view.ChangeViewSize(120, 90);
    WaitForRepaint();
    EXPECT_EQ(view.FormRect(), QRect(0, 0, 120, 90));
    EXPECT_EQ(view.LastRenderedImage().size(), QSize(120, 90));
}

TEST_F(LumenWindow, SizeChangesInARowRenderOnceAtTheLastSize)
{
    // Drains repaints still pending from SetUp; one of them arriving later would upset the exact
    // count below.
    QApplication::processEvents();
    const int before = scene.draws;
    for (const QSize& s : {QSize(180, 120), QSize(150, 110), QSize(130, 100)})
        view.ChangeViewSize(s.width(), s.height());
    EXPECT_EQ(scene.draws, before) << "no render while the size changes";
    WaitForRepaint();
    // Gives a second, superfluous render the chance to happen, so that a count of exactly one
    // means something.
    QApplication::processEvents();
    EXPECT_EQ(scene.draws, before + 1);
    const QImage img = view.LastRenderedImage();
    ASSERT_EQ(img.size(), QSize(130, 100));
    EXPECT_EQ(img.pixelColor(65, 95), QColor(128, 128, 128)) << "ground";
}

TEST_F(LumenWindow, ClickReachesTheCommandAsDownUpClick)
{
    // 42 is the group id that SetUp gives the view, which ties the command to it.
    ASSERT_TRUE(command.Run(1, 42, true, false));
    QTest::mousePress(pane, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 40));
    EXPECT_TRUE(view.IsLButtonDown());
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 40));
    EXPECT_FALSE(view.IsLButtonDown());
    EXPECT_EQ(command.log, (Log{"down(50,40)", "up(50,40)", "click(50,40)"}));
    EXPECT_EQ(command.lastFlags, unsigned(LumenMK_LBUTTON | LumenMK_SHIFT));
    EXPECT_EQ(mouse.log, (Log{"down(50,40)"})) << "the mouse event sees the press only";
    EXPECT_FALSE(view.IsPanning());
}

TEST_F(LumenWindow, DragBeyondTwentyPixelsNavigates)
{
    // The limit is the Manhattan distance from the press and must be exceeded: 21 navigates, 20
    // doesn't. The point (60, 61) is 10 + 11 = 21 away from (50, 50) by that measure, though the
    // straight distance is under 15.
    struct Case
    {
        QPoint crossing; // the move that reaches the distance from the press at (50, 50)
        bool navigates;
        const char* name;
    };
    const Case cases[] = {
        {QPoint(71, 50), true, "21 pixels"},
        {QPoint(70, 50), false, "exactly 20 pixels"},
        {QPoint(60, 61), true, "10 + 11 pixels (Manhattan)"},
        {QPoint(60, 60), false, "10 + 10 pixels"},
    };
    for (const Case& c : cases) {
        command.log.clear();
        mouse.log.clear();
        ASSERT_TRUE(command.Run(1, 42, true, false)) << c.name;
        QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseMove(pane, QPoint(55, 50));
        QTest::mouseMove(pane, c.crossing);
        EXPECT_EQ(view.IsPanning(), c.navigates) << c.name;
        if (c.navigates) {
            EXPECT_EQ(pane->cursor().shape(), Qt::BitmapCursor) << c.name << ": move cursor";
        }
        // This step goes back inside the limit, for instance from (71, 50) to (63, 49), which is
        // 13 + 1 = 14 pixels from the press. Navigation once begun must continue, and a press that
        // never crossed the limit must still end in a click.
        QTest::mouseMove(pane, c.crossing + QPoint(-8, -1));
        QTest::mouseRelease(pane, Qt::LeftButton, {}, c.crossing + QPoint(-8, -1));
        const std::string last = At("", c.crossing + QPoint(-8, -1));
        if (c.navigates) {
            // The move that crosses the limit still reaches the command. Later events go to the
            // mouse event, and the command sees neither the release nor a click.
            EXPECT_EQ(command.log, (Log{"down(50,50)", "move(55,50)", At("move", c.crossing)})) << c.name;
            EXPECT_EQ(mouse.log, (Log{"down(50,50)", "move" + last, "up" + last})) << c.name;
        } else {
            EXPECT_EQ(command.log, (Log{"down(50,50)", "move(55,50)", At("move", c.crossing), "move" + last,
                                        "up" + last, "click" + last}))
                << c.name;
            EXPECT_EQ(mouse.log, (Log{"down(50,50)"})) << c.name;
        }
        EXPECT_FALSE(view.IsPanning()) << c.name;
        command.Exit(false);
    }
}

TEST_F(LumenWindow, WithoutCommandTheMouseEventGetsEverything)
{
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mousePress(pane, Qt::RightButton, {}, QPoint(30, 30));
    QTest::mouseRelease(pane, Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_EQ(mouse.log, (Log{"down(20,20)", "up(20,20)", "rdown(30,30)", "rup(30,30)"}));
    mouse.log.clear();
    // The simulated double click also delivers ordinary presses and releases, so only the presence
    // of its entry is checked, not the whole log.
    QTest::mouseDClick(pane, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_NE(std::find(mouse.log.begin(), mouse.log.end(), "dblclk(40,40)"), mouse.log.end());

    // with a command the right button goes to the command instead
    ASSERT_TRUE(command.Run(1, 42, true, false));
    mouse.log.clear();
    QTest::mousePress(pane, Qt::RightButton, {}, QPoint(30, 30));
    QTest::mouseRelease(pane, Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_TRUE(mouse.log.empty());
    EXPECT_EQ(command.log, (Log{"rdown(30,30)", "rup(30,30)"}));
}

TEST_F(LumenWindow, DisabledDragPanAndFlightModeKeepTheCommandInCharge)
{
    ASSERT_TRUE(command.Run(1, 42, true, false));
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(50, 50));
    view.DisableDragPan();
    // Dragging was disabled after the press, in the middle of the gesture. This move of 40 + 40 =
    // 80 pixels would navigate otherwise, as the second drag shows.
    QTest::mouseMove(pane, QPoint(90, 90));
    EXPECT_FALSE(view.IsPanning());
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(90, 90));
    // the release enables dragging again
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(pane, QPoint(90, 90));
    EXPECT_TRUE(view.IsPanning());
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(90, 90));

    view.FlightMode(true);
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(pane, QPoint(90, 90));
    EXPECT_FALSE(view.IsPanning());
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(90, 90));
}

TEST_F(LumenWindow, ShiftWheelZoomsATenthAsFar)
{
    const double plain = WheelMove(Qt::NoModifier);
    const double shifted = WheelMove(Qt::ShiftModifier);
    // Guards the division: if the plain wheel didn't move the eye, the ratio would mean nothing.
    ASSERT_GT(plain, 1e-4);
    EXPECT_NEAR(shifted / plain, 0.1, 1e-6);
}

TEST_F(LumenWindow, WheelIn2DZoomsAboutTheCursor)
{
    view.Set2DMode(true);
    view.Home();
    GRect before, after;
    view.GetViewArea2d(before);
    const QPoint local(100, 75);
    QWheelEvent wheel(QPointF(local), QPointF(pane->mapToGlobal(local)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane, &wheel);
    view.GetViewArea2d(after);
    EXPECT_NEAR(after.Width(), before.Width() * 2, 1e-9) << "a step back shows twice as much";
}

TEST_F(LumenWindow, HandledWheelSkipsTheDefaultZoom)
{
    struct Wheel : MouseLog
    {
        QPoint screen;
        short delta = 0;
        // Returning true marks the wheel as handled, which keeps the view from zooming. The
        // position is in screen coordinates, unlike that of the button and move handlers.
        bool onMouseWheel(unsigned int, short d, QPoint p) override
        {
            delta = d;
            screen = p;
            return true;
        }
    } wheelHandler;
    view.SetMouseEvent(&wheelHandler);
    GPoint3d before[3], after[3];
    view.getEyeVector(before);
    const QPoint local(30, 40);
    QWheelEvent wheel(QPointF(local), QPointF(pane->mapToGlobal(local)), QPoint(), QPoint(0, -240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane, &wheel);
    view.getEyeVector(after);
    EXPECT_EQ(wheelHandler.delta, -240);
    EXPECT_EQ(wheelHandler.screen, pane->mapToGlobal(local)) << "screen coordinates";
    EXPECT_NEAR((after[0] - before[0]).Length(), 0.0, 1e-15);
    // wheelHandler is a local that dies with this body, while the view lives on into TearDown, so
    // the pointer must not stay registered.
    view.SetMouseEvent(&mouse);
}

TEST_F(LumenWindow, InvalidateViewRerunsOnlyThe2DPass)
{
    const int draws = scene.draws;
    const int paints = scene.paints;
    view.InvalidateView();
    // Waits on paints, since the draw count must not move here and WaitForRepaint would time out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scene.paints > paints; }, 5000));
    EXPECT_EQ(scene.draws, draws);
    view.UpdateView();
    WaitForRepaint();
}

TEST_F(LumenWindow, MessageHookHandlesBeforeTheView)
{
    scene.swallowPresses = 1;
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(mouse.log.empty());
    EXPECT_FALSE(view.IsLButtonDown());
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(20, 20));
    scene.swallowPresses = 0;
}

TEST_F(LumenWindow, ActiveCommandsMessageHookComesAfterTheDrawEvents)
{
    ASSERT_TRUE(command.Run(1, 42, true, false));
    command.hooked = true;
    command.swallow = 7;
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(command.log, (Log{"message"})) << "consumed before the command's press handler";
    EXPECT_TRUE(mouse.log.empty());
    EXPECT_FALSE(view.IsLButtonDown());
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(20, 20));

    // a draw event that handles the message first keeps it from the command
    command.log.clear();
    // The scene is asked first and consumes the press, so not even a message entry appears in the
    // command's log.
    scene.swallowPresses = 1;
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(command.log.empty());
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(20, 20));
    scene.swallowPresses = 0;

    // a hook that lets the message pass leaves the press to the handlers
    command.log.clear();
    command.swallow = 0;
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(command.log, (Log{"message", "down(20,20)"}));
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(20, 20));
    command.hooked = false;
}

TEST_F(LumenWindow, OffscreenViewBesideTheWindow)
{
    // the window's context and an offscreen one take turns on the same thread
    Lumen offscreen;
    CountingScene other;
    offscreen.AddDrawEvent(&other);
    const QImage img = offscreen.RenderOffscreen(QSize(64, 48));
    ASSERT_TRUE(offscreen.HasGLContext());
    EXPECT_EQ(img.pixelColor(32, 45), QColor(128, 128, 128));
    view.UpdateView();
    WaitForRepaint();
    EXPECT_EQ(view.LastRenderedImage().pixelColor(100, 140), QColor(128, 128, 128));
    GPoint3d p;
    // Each view is picked after the other one has rendered. The ground lies at z = 0, so another
    // height would show that the two contexts had got mixed up.
    ASSERT_TRUE(view.ToObjectXYZ(100, 140, p));
    EXPECT_NEAR(p.z, 0.0, 2e-3) << "window picking after the offscreen render";
    ASSERT_TRUE(offscreen.ToObjectXYZ(32, 45, p));
    EXPECT_NEAR(p.z, 0.0, 2e-3) << "offscreen picking after the window repaint";
}

TEST_F(LumenWindow, CommandCursorAndItsRestore)
{
    // Puts the pointer over the pane first, so that the later move to (12, 12) is a change of
    // position inside it.
    QTest::mouseMove(pane, QPoint(10, 10));
    ASSERT_TRUE(command.Run(1, 42, true, false));
    // without a button held the simulated move goes through the real pointer
    QTest::mouseMove(pane, QPoint(12, 12));
    // Real pointer moves come back through the window system at some later time, so the cursor is
    // polled rather than checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->cursor().shape() == Qt::BitmapCursor; }, 3000));
    command.Exit(false);
    EXPECT_EQ(pane->cursor().shape(), Qt::ArrowCursor);
}

TEST(LumenCursors, AllNineAreDrawn)
{
    if (!HasDisplay())
        GTEST_SKIP() << "needs a display";
    TestApp();
    std::vector<QImage> images;
    for (int id = 3000; id <= 3008; ++id) {
        const QCursor c = Lumen::LoadCursor(id);
        EXPECT_EQ(c.shape(), Qt::BitmapCursor) << id;
        const QImage img = c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(img.size(), QSize(32, 32)) << id;
        // Counts pixels that aren't fully transparent; more than 40 of the 1024 rules out an empty
        // or nearly empty picture.
        int opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                opaque += qAlpha(img.pixel(x, y)) > 0;
        EXPECT_GT(opaque, 40) << id;
        images.push_back(img);
    }
    // nine different pictures: each pair differs in a few pixels at least
    for (size_t a = 0; a < images.size(); ++a)
        for (size_t b = a + 1; b < images.size(); ++b) {
            // The index b starts after a, so each of the 9 * 8 / 2 = 36 pairs is compared once.
            int differ = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    differ += images[a].pixel(x, y) != images[b].pixel(x, y);
            EXPECT_GE(differ, 5) << 3000 + a << " and " << 3000 + b;
        }
    // the same id gives the same picture
    EXPECT_EQ(Lumen::LoadCursor(3003).pixmap().toImage().convertToFormat(QImage::Format_ARGB32), images[3]);
    EXPECT_EQ(Lumen::LoadCursor(3100).shape(), Qt::ArrowCursor);
}
