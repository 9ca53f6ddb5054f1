/*
 * Checks the page side of the view: fitting, zooming and its history, scroll limits, rulers and
 * scroll bars, input routing, and the zoom and pan commands. The first two tests give a view a
 * size with ChangeViewSize and need no window; the others create it in a shown 400 × 300 host and
 * are skipped without a display. Positions are compared by converting between page and window
 * points, input by the text log that Mouse writes. Within a test the steps build on each other,
 * since zoom, scroll position and zoom history carry over.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTabletEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QtGui/qtestsupport_gui.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Easel.h"

namespace {

using Log = std::vector<std::string>;

// Only the presence of a variable counts; one set to an empty value still passes as a display.
bool HasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

void TestApp()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlast the call.
    static int argc = 1;
    static char name[] = "easel_page_tests";
    static char* argv[] = {name, nullptr};
    // A process can hold one QApplication, so the first test creates it and later ones reuse it.
    if (!qApp) {
        // The platform plugin is picked in the QApplication constructor, so the variable has to be
        // set before it.
        if (!HasDisplay())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

void ExpectNear(const QPointF& a, const QPointF& b, const char* what)
{
    EXPECT_NEAR(a.x(), b.x(), 1e-6) << what;
    EXPECT_NEAR(a.y(), b.y(), 1e-6) << what;
}

// Paints a red square over page units (10, 10) … (20, 20).
class PagePainter : public EaselPaintEvent
{
public:
    void OnPaintA(Easel* view, QPainter& p) override
    {
        // Painters start in window pixels; with this transform the square follows zoom and scroll
        // position.
        p.setTransform(view->PageTransform());
        p.fillRect(QRectF(10, 10, 10, 10), Qt::red);
    }
};

std::string Point(QPoint p) { return std::to_string(p.x()) + "," + std::to_string(p.y()); }

// Logs each input as text so that a whole sequence can be compared at once. An entry reads like
// "down pen 30,40 f1": event, pointer kind, window point and flags. The flags seen in these tests
// are 1 for the left button, 4 for Shift and 8 for Control.
class Mouse : public EaselMouseEvent
{
public:
    explicit Mouse(Easel* view) : view_(view) {}
    Log log;
    // Returned from onMouseWheel: true takes the wheel, false leaves it to the view's own zooming
    // and scrolling.
    bool takeWheel = false;
    void onLButtonDown(unsigned f, QPoint p) override { note("down", f, p); }
    void onMouseMove(unsigned f, QPoint p) override
    {
        // Moves without the left button are dropped, so a stray hover cannot upset the expected
        // logs.
        if (f & 0x1)
            note("move", f, p);
    }
    void onLButtonUp(unsigned f, QPoint p) override { note("up", f, p); }
    void onLButtonDblClk(unsigned f, QPoint p) override { note("dblclk", f, p); }
    void onRButtonUp(unsigned f, QPoint p) override { note("rup", f, p); }
    bool onMouseWheel(unsigned f, short delta, QPoint) override
    {
        log.push_back("wheel " + std::to_string(delta) + " f" + std::to_string(f));
        return takeWheel;
    }

private:
    void note(const char* what, unsigned f, QPoint p)
    {
        // Asked while the event is being handled, because GetPointerType describes the current
        // input.
        const char* kind = view_->GetPointerType() == EaselPointerType::Pen     ? "pen"
                           : view_->GetPointerType() == EaselPointerType::Touch ? "touch"
                                                                                : "mouse";
        log.push_back(std::string(what) + " " + kind + " " + Point(p) + " f" + std::to_string(f));
    }
    Easel* view_;
};

} // namespace

//   window 400 × 300, page 200 × 100: fitted at (400 − 32) / 200 = 1.84, centred.
TEST(EaselPage, FitZoomAboutAPointAndBack)
{
    TestApp();
    Easel view;
    view.ChangeViewSize(400, 300);
    view.SetPageSize(QSizeF(200, 100));
    ASSERT_TRUE(view.HasPage());
    // The width decides: 368 / 200 = 1.84, while the height would allow (300 − 32) / 100 = 2.68.
    EXPECT_DOUBLE_EQ(view.GetZoom(), 1.84);
    ExpectNear(view.PageToWindow(QPointF(100, 50)), QPointF(200, 150), "page centre at the view centre");
    ExpectNear(view.WindowToPage(view.PageToWindow(QPointF(3, 7))), QPointF(3, 7), "round trip");
    EXPECT_FALSE(view.ZoomPrevious()) << "a new page has no history";

    // This anchor lies over page point (72.8, 33.7), far enough inside that the scroll limits do
    // not move it at zoom 4 or 8.
    const QPointF anchor(150, 120);
    const QPointF under = view.WindowToPage(anchor);
    view.SetZoom(4.0, anchor);
    EXPECT_DOUBLE_EQ(view.GetZoom(), 4.0);
    ExpectNear(view.WindowToPage(anchor), under, "the page point under the anchor stays");
    view.ZoomIn(anchor);
    EXPECT_DOUBLE_EQ(view.GetZoom(), 8.0);
    // SetZoom and ZoomIn each stored a step, so two steps lead back to the fitted view.
    ASSERT_TRUE(view.ZoomPrevious());
    ASSERT_TRUE(view.ZoomPrevious());
    EXPECT_DOUBLE_EQ(view.GetZoom(), 1.84);
    ExpectNear(view.PageToWindow(QPointF(100, 50)), QPointF(200, 150), "back where it was");

    view.SetZoom(1e9);
    // An exact comparison works because the clamp yields the limit itself.
    EXPECT_EQ(view.GetZoom(), Easel::kMaxZoom);
    view.ZoomRect(QRectF(QPointF(50, 40), QPointF(10, 20))); // reversed corners
    // The rectangle is 40 × 20 units once its corners are put in order, so the zoom is min(10, 15)
    // = 10 and the height shows 30 units, 10 more than asked for.
    EXPECT_DOUBLE_EQ(view.GetZoom(), std::min(400 / 40.0, 300 / 20.0));
    ExpectNear(view.WindowToPage(QPointF(200, 150)), QPointF(30, 30), "the rectangle's centre in the middle");

    // A picture: desk round the page, the page white, the pass's square in page units.
    view.ZoomAll();
    // At zoom 1.84 the page covers the window from (16, 58) to (384, 242), so pixel (3, 3) is
    // desk, and page point (15, 15) lands near (44, 86), inside the red square.
    PagePainter painter;
    view.AddPaintEvent(&painter);
    const QImage img = view.Render();
    EXPECT_EQ(img.pixelColor(3, 3), QColor(160, 160, 160)) << "desk";
    EXPECT_EQ(img.pixelColor(view.PageToWindow(QPointF(100, 50)).toPoint()), QColor(Qt::white)) << "page";
    EXPECT_EQ(img.pixelColor(view.PageToWindow(QPointF(15, 15)).toPoint()), QColor(Qt::red));

    // No page: window pixels again.
    view.SetPageSize(QSizeF(0, 10));
    EXPECT_FALSE(view.HasPage());
    EXPECT_EQ(view.GetZoom(), 1.0);
    ExpectNear(view.PageToWindow(QPointF(15, 15)), QPointF(15, 15), "identity without a page");
    EXPECT_EQ(view.Render().pixelColor(3, 3), QColor(Qt::white));
}

TEST(EaselPage, ScrollingKeepsThePageInView)
{
    TestApp();
    Easel view;
    view.ChangeViewSize(400, 300);
    view.SetPageSize(QSizeF(200, 100));
    struct Case
    {
        const char* name;
        double zoom;
        QPointF to;
        QPointF expect;
    } cases[] = {
        // zoom 8: view spans 50 × 37.5 units, margin 2 units
        {"inside", 8, QPointF(20, 30), QPointF(20, 30)},
        {"past the far end", 8, QPointF(500, 500), QPointF(200 + 2 - 50, 100 + 2 - 37.5)},
        {"before the start", 8, QPointF(-50, -50), QPointF(-2, -2)},
        // zoom 1: the page is smaller than the view and stays centred
        {"small page", 1, QPointF(70, -90), QPointF((200 - 400) / 2.0, (100 - 300) / 2.0)},
    };
    for (const Case& c : cases) {
        // The zoom comes first because the scroll limits depend on it: the margin is 16 pixels,
        // which makes 2 units at zoom 8.
        view.SetZoom(c.zoom);
        view.ScrollTo(c.to);
        ExpectNear(view.GetScrollPos(), c.expect, c.name);
    }
    view.SetZoom(8);
    view.ScrollTo(QPointF(0, 0));
    // 80 and 40 pixels at zoom 8 are 10 and 5 page units.
    view.ScrollBy(80, 40); // pixels
    ExpectNear(view.GetScrollPos(), QPointF(10, 5), "scrolled by pixels");
}

TEST(EaselPage, RulersAndScrollBarsTakeTheirRoom)
{
    if (!HasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    TestApp();
    QWidget host;
    host.resize(400, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    Easel view;
    ASSERT_TRUE(view.Create(&host));
    view.SetPageSize(QSizeF(200, 100));
    // value(0) gives null for an empty list. Either bar will do here, as this only asks whether
    // the pane has scroll bars at all.
    auto* hbar = view.PaneWnd()->findChildren<QScrollBar*>().value(0);
    ASSERT_NE(hbar, nullptr);
    EXPECT_EQ(view.ViewRect(), QRect(0, 0, 400, 300)) << "the whole page fits: no bars";

    view.ShowRulers(true);
    EXPECT_EQ(view.ViewRect().topLeft(), QPoint(Easel::kRulerSize, Easel::kRulerSize));
    const QImage ruled = view.Render();
    EXPECT_EQ(ruled.pixelColor(200, 2), QColor(240, 240, 240)) << "top ruler";
    EXPECT_EQ(ruled.pixelColor(2, 150), QColor(240, 240, 240)) << "left ruler";
    int ticks = 0;
    // Starts right of the corner where the rulers meet and counts tick-coloured pixels in a row
    // near the ruler's lower edge.
    for (int x = Easel::kRulerSize; x < 400; ++x)
        ticks += ruled.pixelColor(x, Easel::kRulerSize - 2) == QColor(64, 64, 64);
    EXPECT_GE(ticks, 5) << "ticks along the top ruler";

    // The page now measures 1600 × 800 pixels, more than the view in both directions, so both bars
    // appear.
    view.SetZoom(8);
    const QRect vr = view.ViewRect();
    // QRect::right() is left + width − 1, so 399 would mean that no room was taken from the 400
    // pixels.
    EXPECT_LT(vr.right(), 399) << "a vertical bar";
    EXPECT_LT(vr.bottom(), 299) << "a horizontal bar";
    QScrollBar* h = nullptr;
    for (QScrollBar* b : view.PaneWnd()->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Horizontal)
            h = b;
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->isVisible());
    const QPointF before = view.GetScrollPos();
    // The bar counts in window pixels. The zoom kept the page centre in the middle, so 80 more is
    // still within the limits.
    h->setValue(h->value() + 80);
    EXPECT_NEAR(view.GetScrollPos().x(), before.x() + 10, 1e-6) << "80 pixels at zoom 8";
    view.ZoomAll();
    EXPECT_FALSE(h->isVisible());
}

TEST(EaselPage, MouseWheelPenAndTouchInput)
{
    if (!HasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    TestApp();
    QWidget host;
    host.resize(400, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    Easel view;
    ASSERT_TRUE(view.Create(&host));
    QWidget* pane = view.PaneWnd();
    {
        // Sent before a page is set: the view must leave the event unaccepted and the zoom at 1,
        // even with Control held.
        QWheelEvent e(QPointF(100, 100), QPointF(pane->mapToGlobal(QPoint(100, 100))), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane, &e);
        EXPECT_FALSE(e.isAccepted()) << "without a page the wheel is the parent's";
        EXPECT_EQ(view.GetZoom(), 1.0);
    }
    view.SetPageSize(QSizeF(200, 100));
    Mouse mouse(&view);
    view.SetMouseEvent(&mouse);

    // Press flags are 5, left button 1 plus Shift 4. The move comes without Shift and gives 1; the
    // release gives 0 as the button is already up.
    QTest::mousePress(pane, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 10));
    QTest::mouseMove(pane, QPoint(20, 10));
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(20, 10));
    // Built by hand so that the log gets the double click alone, without the presses and releases
    // around it.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(20, 10), QPointF(pane->mapToGlobal(QPoint(20, 10))),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &dbl);
    EXPECT_EQ(mouse.log, (Log{"down mouse 10,10 f5", "move mouse 20,10 f1", "up mouse 20,10 f0",
                              "dblclk mouse 20,10 f1"}));

    // Wheel: the mouse event first; Control zooms about the cursor; else it scrolls.
    mouse.log.clear();
    // A delta of 120 is one notch. The cursor stays at (100, 100), which lets the zoom be checked
    // about that point.
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(100, 100), QPointF(pane->mapToGlobal(QPoint(100, 100))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane, &e);
    };
    const double fit = view.GetZoom();
    // Taken before the zoom, as the same window point is converted again afterwards.
    const QPointF under = view.WindowToPage(QPointF(100, 100));
    wheel(120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.GetZoom(), fit * 2);
    ExpectNear(view.WindowToPage(QPointF(100, 100)), under, "zoomed about the cursor");
    const QPointF scroll = view.GetScrollPos();
    wheel(-120, Qt::NoModifier);
    // One notch scrolls 60 pixels; at zoom 3.68 that is about 16.3 page units.
    EXPECT_NEAR(view.GetScrollPos().y(), scroll.y() + 60 / view.GetZoom(), 1e-6) << "one notch down";
    mouse.takeWheel = true;
    wheel(120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.GetZoom(), fit * 2) << "the mouse event took the wheel";
    // All three wheels are logged, even the two the view acted on, because the mouse event is
    // asked first.
    EXPECT_EQ(mouse.log, (Log{"wheel 120 f8", "wheel -120 f0", "wheel 120 f8"}));

    // A pen acts as the left button, with its pressure.
    mouse.log.clear();
    // The device has to report the pointer type Pen and the Pressure capability for the event to
    // stand for a real stylus.
    QPointingDevice stylus(QStringLiteral("stylus"), 91, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Pen,
                           QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    QTabletEvent press(QEvent::TabletPress, &stylus, QPointF(30, 40),
                       QPointF(pane->mapToGlobal(QPoint(30, 40))), 0.6, 0, 0, 0, 0, 0, Qt::NoModifier,
                       Qt::LeftButton, Qt::LeftButton);
    QApplication::sendEvent(pane, &press);
    // Read after the press has been delivered, so the pressure has to last beyond the handler.
    EXPECT_DOUBLE_EQ(view.GetPressure(), 0.6);
    QTabletEvent release(QEvent::TabletRelease, &stylus, QPointF(30, 40),
                         QPointF(pane->mapToGlobal(QPoint(30, 40))), 0, 0, 0, 0, 0, 0, Qt::NoModifier,
                         Qt::LeftButton, Qt::NoButton);
    QApplication::sendEvent(pane, &release);
    EXPECT_EQ(mouse.log, (Log{"down pen 30,40 f1", "up pen 30,40 f0"}));

    // One finger is the left button; a second one turns it into a pinch that zooms.
    mouse.log.clear();
    QPointingDevice* screen = QTest::createTouchDevice();
    // The temporary sequence sends its event when it is destroyed at the end of the statement, so
    // each line is one touch event.
    QTest::touchEvent(pane, screen).press(0, QPoint(100, 100));
    QTest::touchEvent(pane, screen).move(0, QPoint(110, 100));
    QTest::touchEvent(pane, screen).release(0, QPoint(110, 100));
    EXPECT_EQ(mouse.log, (Log{"down touch 100,100 f1", "move touch 110,100 f1", "up touch 110,100 f0"}));
    mouse.log.clear();
    const double before = view.GetZoom();
    QTest::touchEvent(pane, screen).press(1, QPoint(100, 100));
    // Finger 1 has to be listed as stationary, or the event would not carry both points of the
    // pinch.
    QTest::touchEvent(pane, screen).stationary(1).press(2, QPoint(140, 100));
    QTest::touchEvent(pane, screen).stationary(1).move(2, QPoint(180, 100));
    QTest::touchEvent(pane, screen).release(1, QPoint(100, 100)).release(2, QPoint(180, 100));
    // The fingers go from 40 to 80 pixels apart, a factor of 2.
    EXPECT_NEAR(view.GetZoom(), before * 2, 1e-9) << "finger distance doubled";
    EXPECT_EQ(mouse.log, (Log{"down touch 100,100 f1", "up touch 100,100 f0"}))
        << "the press ends as the pinch starts";
    // The pinch may pass through several zooms, yet a single step has to restore the zoom from
    // before it.
    EXPECT_TRUE(view.ZoomPrevious());
    EXPECT_DOUBLE_EQ(view.GetZoom(), before) << "a pinch is one step back";
}

TEST(EaselPage, ZoomAndPanCommands)
{
    if (!HasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    TestApp();
    QWidget host;
    host.resize(400, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    Easel view;
    ASSERT_TRUE(view.Create(&host));
    view.GroupID(31);
    view.SetPageSize(QSizeF(200, 100));
    QWidget* pane = view.PaneWnd();

    EaselZoomCommand zoom;
    // The last argument is autoDelete; it must be false for a command on the stack.
    ASSERT_TRUE(zoom.Run(1, 31, true, false));
    // Converted before the drag, because the zoom on release changes what these window points
    // mean.
    const QPointF a = view.WindowToPage(QPointF(100, 100)), b = view.WindowToPage(QPointF(180, 160));
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(pane, QPoint(180, 160));
    EXPECT_EQ(zoom.GetDragRect(), QRect(QPoint(100, 100), QPoint(180, 160)));
    const QImage band = view.Render();
    // x = 100 is the rectangle's left edge. The line is dashed, so other corners or another sample
    // point could hit a gap.
    EXPECT_EQ(band.pixelColor(100, 130), QColor(Qt::black)) << "the dragged rectangle is drawn";
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(180, 160));
    // Read after the release: the zoom brings up scroll bars, and the expected values refer to the
    // smaller view.
    const QRect vr = view.ViewRect();
    EXPECT_NEAR(view.GetZoom(), std::min(vr.width() / (b.x() - a.x()), vr.height() / (b.y() - a.y())), 1e-9);
    // Goes through QRectF because QRect::center() rounds to whole pixels.
    ExpectNear(view.WindowToPage(QRectF(vr).center()), (a + b) / 2, "the rectangle fills the view");
    const double zoomed = view.GetZoom();
    QTest::mouseClick(pane, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_LT(view.GetZoom(), zoomed) << "right click: previous zoom";
    zoom.Exit(false);

    EaselZoomCommand out(EaselZoomCommand::Mode::Out);
    ASSERT_TRUE(out.Run(2, 31, true, false));
    const double z0 = view.GetZoom();
    // Halved once per click: in this mode the release does nothing and only onClick zooms.
    QTest::mouseClick(pane, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_DOUBLE_EQ(view.GetZoom(), z0 / 2);
    out.Exit(false);

    view.SetZoom(8);
    view.ScrollTo(QPointF(50, 20));
    EaselPanCommand pan;
    ASSERT_TRUE(pan.Run(3, 31, true, false));
    QTest::mousePress(pane, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(pane, QPoint(160, 110));
    QTest::mouseRelease(pane, Qt::LeftButton, {}, QPoint(160, 110));
    // The pointer moved by (−40, −40) pixels, which at zoom 8 adds 5 units to each scroll
    // coordinate: (50, 20) becomes (55, 25).
    ExpectNear(view.GetScrollPos(), QPointF(55, 25), "the page follows the pointer");
    pan.Exit(false);
}
