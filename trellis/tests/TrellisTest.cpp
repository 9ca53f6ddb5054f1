/*
 * Sends mouse, wheel, touch and tablet events to a TrellisWnd and checks which hooks they reach.
 * Pad writes each hook call as a line of text, so a test can compare a whole sequence at once, and
 * keeps copies of the pointers for the fields the text leaves out. Host is the parent of the pad
 * and counts the presses that get past it. The fixture makes a new pair for each test and waits
 * until it is on screen.
 */
#include <Trellis.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QWheelEvent>
#include <QtGui/qtestsupport_gui.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

void TestApp()
{
    // QApplication keeps referring to argc and argv for as long as it lives, so they are static
    // and not locals.
    static int argc = 1;
    static char name[] = "trellis_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

std::string TypeName(TrellisPointerType t)
{
    switch (t) {
    case TrellisPointerType::Mouse:
        return "mouse";
    case TrellisPointerType::Pen:
        return "pen";
    case TrellisPointerType::Touch:
        return "touch";
    }
    return "?";
}

// "<phase> <type> <id> <x>,<y> f<flags> [p]" — p for a primary pointer.
std::string Line(const char* phase, const TrellisPointer& p)
{
    // Positions are rounded to whole pixels to keep the expected text exact. The flags are a
    // decimal sum: left button 1 and Shift 4 give f5.
    return std::string(phase) + " " + TypeName(p.type) + " " + std::to_string(p.id) + " " +
           std::to_string(qRound(p.position.x())) + "," + std::to_string(qRound(p.position.y())) + " f" +
           std::to_string(p.flags) + (p.primary ? " p" : "");
}

// Logs every pointer event; handles them unless told otherwise.
class Pad : public TrellisWnd
{
public:
    using TrellisWnd::TrellisWnd;
    Log log;
    // Returned by each hook; 0 plays a widget that doesn't want the event.
    int handled = 1;
    bool hover = false; // log updates without contact too
    // Runs parallel to the log as long as no wheel event came, since those are logged without a
    // pointer.
    std::vector<TrellisPointer> seen;

protected:
    int OnPointerDown(const TrellisPointer& p) override { return note("down", p); }
    int OnPointerUpdate(const TrellisPointer& p) override
    {
        // InContact() looks at the left button bit alone, so without `hover` a move with only the
        // right button held is left out as well.
        if (!hover && !p.InContact())
            return handled;
        return note("update", p);
    }
    int OnPointerUp(const TrellisPointer& p) override { return note("up", p); }
    int OnPointerCancel(const TrellisPointer& p) override { return note("cancel", p); }
    int OnPointerWheel(const TrellisPointer& p, int delta) override
    {
        log.push_back("wheel " + std::to_string(delta) + " f" + std::to_string(p.flags));
        return handled;
    }

private:
    int note(const char* phase, const TrellisPointer& p)
    {
        log.push_back(Line(phase, p));
        seen.push_back(p);
        return handled;
    }
};

// Counts what reaches the parent of the pad.
class Host : public QWidget
{
public:
    int presses = 0;

protected:
    // The base handler is not called, so the press stays accepted and goes no further up.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class TrellisTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { TestApp(); }
    void SetUp() override
    {
        host.resize(200, 150);
        // Owned by host, which deletes it as its child when the fixture goes away.
        pad = new Pad(&host);
        pad->setGeometry(10, 10, 120, 100);
        host.show();
        // Stops the test before its body if the window never shows up.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    Host host;
    Pad* pad = nullptr;
};

TEST_F(TrellisTest, MouseButtonsBecomeOnePointer)
{
    QTest::mousePress(pad, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 6));
    QTest::mouseMove(pad, QPoint(15, 16));
    // The press put the mouse into the list, and the move only refreshed that entry.
    EXPECT_EQ(pad->GetPointerCount(), 1);
    QTest::mousePress(pad, Qt::RightButton, {}, QPoint(15, 16));
    EXPECT_EQ(pad->GetPointerCount(), 1) << "a second button is the same pointer";
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(15, 16));
    ASSERT_NE(pad->FindPointer(1), nullptr) << "still down with the right button";
    QTest::mouseRelease(pad, Qt::RightButton, {}, QPoint(15, 16));
    EXPECT_EQ(pad->GetPointerCount(), 0);
    // The flags follow the buttons: 5 is left with Shift, 1 left alone, 3 left and right, 2 right
    // alone after left went up, and 0 none.
    const Log want = {"down mouse 1 5,6 f5 p", "update mouse 1 15,16 f1 p", "down mouse 1 15,16 f3 p",
                      "up mouse 1 15,16 f2 p", "up mouse 1 15,16 f0 p"};
    EXPECT_EQ(pad->log, want);
    // The copies stand in the order of the log, so index 2 is the press of the right button. The
    // size check comes first and is fatal, because the lines below index into the vector.
    ASSERT_EQ(pad->seen.size(), 5u);
    EXPECT_EQ(pad->seen[0].button, Qt::LeftButton);
    EXPECT_EQ(pad->seen[2].button, Qt::RightButton);
    EXPECT_EQ(pad->seen[0].pressure, 1.0);
    EXPECT_EQ(pad->seen[0].globalPosition, QPointF(pad->mapToGlobal(QPoint(5, 6))));

    // Hover, then a double click as the platform sends it: the second press comes as a
    // double-click event.
    pad->log.clear();
    pad->seen.clear();
    // Lets the move without a button into the log.
    pad->hover = true;
    // `button` is the one that changed and `buttons` those held after the event, so a release
    // passes the left button and then none.
    auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(30, 30), QPointF(pad->mapToGlobal(QPoint(30, 30))), button, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(pad, &e);
    };
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    // Both presses give the same text; only clickCount in the copies below tells the double click
    // from the first press.
    const Log clicks = {"update mouse 1 30,30 f0 p", "down mouse 1 30,30 f1 p", "up mouse 1 30,30 f0 p",
                        "down mouse 1 30,30 f1 p", "up mouse 1 30,30 f0 p"};
    EXPECT_EQ(pad->log, clicks) << "hover is an update without contact";
    ASSERT_EQ(pad->seen.size(), 5u);
    EXPECT_EQ(pad->seen[0].pressure, 0.0);
    EXPECT_EQ(pad->seen[1].clickCount, 1);
    EXPECT_EQ(pad->seen[3].clickCount, 2);
    EXPECT_EQ(pad->GetPointerCount(), 0);
}

// An unhandled press goes on to the parent; an unhandled wheel is left for it (not accepted).
TEST_F(TrellisTest, UnhandledMouseAndWheelReachTheParent)
{
    struct Case
    {
        const char* name;
        int handled;
        int parentPresses;
        int parentWheels;
    } cases[] = {{"handled", 1, 0, 0}, {"not handled", 0, 1, 1}};
    for (const Case& c : cases) {
        pad->handled = c.handled;
        // Both cases share one host and one pad, so the count and the log start afresh each time.
        host.presses = 0;
        pad->log.clear();
        QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(20, 20));
        // One notch of -120 with Control held and no button, which is logged with f8.
        QWheelEvent wheel(QPointF(20, 20), QPointF(pad->mapToGlobal(QPoint(20, 20))), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pad, &wheel);
        EXPECT_EQ(host.presses, c.parentPresses) << c.name;
        EXPECT_EQ(wheel.isAccepted(), c.parentWheels == 0) << c.name;
        // The log is the same in both cases: the hook runs first, and its answer only decides
        // where the event goes next.
        EXPECT_EQ(pad->log, (Log{"down mouse 1 20,20 f1 p", "up mouse 1 20,20 f0 p", "wheel -120 f8"}))
            << c.name;
    }
}

TEST_F(TrellisTest, FingersArePointersOfTheirOwnAndMakeNoMouse)
{
    QPointingDevice* screen = QTest::createTouchDevice();
    // Each statement sends one touch event: the temporary sequence commits when it is destroyed at
    // the end of the line.
    QTest::touchEvent(pad, screen).press(0, QPoint(10, 10));
    // The resting finger is listed as stationary, which calls no hook, so this event adds a single
    // line to the log.
    QTest::touchEvent(pad, screen).stationary(0).press(1, QPoint(50, 40));
    EXPECT_EQ(pad->GetPointerCount(), 2);
    QTest::touchEvent(pad, screen).move(0, QPoint(12, 14)).stationary(1);
    QTest::touchEvent(pad, screen).release(0, QPoint(12, 14)).stationary(1);
    QTest::touchEvent(pad, screen).release(1, QPoint(50, 40));
    // Gives mouse events made from the touches, if there were any, the chance to arrive before
    // host.presses is checked.
    QApplication::processEvents();
    // Points 0 and 1 become pointers 16 and 17. The second finger has no p, not even in its
    // release after the first has gone.
    const Log want = {"down touch 16 10,10 f1 p", "down touch 17 50,40 f1", "update touch 16 12,14 f1 p",
                      "up touch 16 12,14 f0 p", "up touch 17 50,40 f0"};
    EXPECT_EQ(pad->log, want);
    EXPECT_EQ(pad->GetPointerCount(), 0);
    EXPECT_EQ(host.presses, 0);

    // A cancelled touch ends every finger with a cancel.
    pad->log.clear();
    // Point 3 becomes pointer 19, and it is primary because both earlier fingers have been lifted.
    QTest::touchEvent(pad, screen).press(3, QPoint(30, 30));
    // This event carries no points; the finger to cancel can only come from the pad's own list.
    QTouchEvent cancel(QEvent::TouchCancel, screen);
    QApplication::sendEvent(pad, &cancel);
    EXPECT_EQ(pad->log, (Log{"down touch 19 30,30 f1 p", "cancel touch 19 30,30 f1 p"}));
    EXPECT_EQ(pad->GetPointerCount(), 0);
}

TEST_F(TrellisTest, PenCarriesPressureAndHidingCancels)
{
    // Declared ahead of the events because each of them refers to it.
    QPointingDevice stylus(QStringLiteral("stylus"), 77, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Pen,
                           QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    auto send = [&](QEvent::Type type, QPointF pos, double pressure, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        QTabletEvent e(type, &stylus, pos, QPointF(pad->mapToGlobal(pos.toPoint())), pressure, 0, 0, 0, 0, 0,
                       Qt::NoModifier, button, buttons);
        QApplication::sendEvent(pad, &e);
        // Checked for every event sent, as tablet events are taken whatever the hooks return.
        EXPECT_TRUE(e.isAccepted());
    };
    send(QEvent::TabletPress, QPointF(8, 9), 0.25, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::TabletMove, QPointF(9, 9), 0.75, Qt::NoButton, Qt::LeftButton);
    send(QEvent::TabletRelease, QPointF(9, 9), 0.0, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(pad->log, (Log{"down pen 2 8,9 f1 p", "update pen 2 9,9 f1 p", "up pen 2 9,9 f0 p"}));
    // Pressure is not part of the text, so it is read from the copies.
    ASSERT_EQ(pad->seen.size(), 3u);
    EXPECT_DOUBLE_EQ(pad->seen[0].pressure, 0.25);
    EXPECT_DOUBLE_EQ(pad->seen[1].pressure, 0.75);
    EXPECT_EQ(host.presses, 0);

    pad->log.clear();
    // No release follows, so the pen is still down when the pad is hidden. The cancel repeats the
    // state stored at the press, hence 8,9 and f1.
    send(QEvent::TabletPress, QPointF(8, 9), 0.5, Qt::LeftButton, Qt::LeftButton);
    pad->hide();
    EXPECT_EQ(pad->log, (Log{"down pen 2 8,9 f1 p", "cancel pen 2 8,9 f1 p"}));
    EXPECT_EQ(pad->GetPointerCount(), 0);
}

} // namespace
