/*
 * Sends synthetic input to a CasementWnd and compares what its hooks received with expected text.
 * Surface overrides the hooks and writes the calls as lines into log, with full pointer copies in
 * seen. The fixture shows a fresh Surface for each test and clears both records; the tests then
 * check the log, the acceptance state and the count of active pointers.
 */
#include <Casement.h>

#include <QGuiApplication>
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

// QGuiApplication keeps references to argc and argv for its whole life, hence the statics. The
// qApp check avoids a second application, as only one may exist.
void TestApp()
{
    static int argc = 1;
    static char name[] = "casement_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp)
        new QGuiApplication(argc, argv);
}

std::string TypeName(CasementPointerType t)
{
    switch (t) {
    case CasementPointerType::Mouse:
        return "mouse";
    case CasementPointerType::Pen:
        return "pen";
    case CasementPointerType::Touch:
        return "touch";
    }
    return "?";
}

// "<phase> <type> <id> <x>,<y> f<flags> [p]" — p for a primary pointer.
std::string Line(const char* phase, const CasementPointer& p)
{
    // Positions are rounded to whole pixels so the text compares exactly; a first finger at 20,20
    // gives "down touch 16 20,20 f1 p".
    return std::string(phase) + " " + TypeName(p.type) + " " + std::to_string(p.id) + " " +
           std::to_string(qRound(p.position.x())) + "," + std::to_string(qRound(p.position.y())) + " f" +
           std::to_string(p.flags) + (p.primary ? " p" : "");
}

class Surface : public CasementWnd
{
public:
    Log log;
    int handled = 1;
    // Holds what the text leaves out, such as pressure. Wheel calls add nothing here, so its
    // indexes match those of log only without them.
    std::vector<CasementPointer> seen;

protected:
    int OnPointerDown(const CasementPointer& p) override { return note("down", p); }
    // Hover moves are left out: where the pointer was before a test is not the test's.
    int OnPointerUpdate(const CasementPointer& p) override
    {
        return p.InContact() ? note("update", p) : handled;
    }
    int OnPointerUp(const CasementPointer& p) override { return note("up", p); }
    int OnPointerCancel(const CasementPointer& p) override { return note("cancel", p); }
    int OnPointerWheel(const CasementPointer& p, int delta) override
    {
        log.push_back("wheel " + std::to_string(delta) + " f" + std::to_string(p.flags));
        return handled;
    }

private:
    int note(const char* phase, const CasementPointer& p)
    {
        log.push_back(Line(phase, p));
        seen.push_back(p);
        return handled;
    }
};

class CasementTest : public ::testing::Test
{
protected:
    // Runs before the first fixture is built, as the win member is a QWindow and needs the
    // application to exist.
    static void SetUpTestSuite() { TestApp(); }
    void SetUp() override
    {
        win.resize(160, 120);
        win.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
        // Showing the window may already have produced input, which must not count.
        win.log.clear();
        win.seen.clear();
    }
    Surface win;
};

TEST_F(CasementTest, MouseTouchAndPenShareOneInterface)
{
    QTest::mousePress(&win, Qt::LeftButton, Qt::ControlModifier, QPoint(4, 5));
    QTest::mouseMove(&win, QPoint(6, 7));
    QTest::mouseRelease(&win, Qt::LeftButton, {}, QPoint(6, 7));

    QPointingDevice* screen = QTest::createTouchDevice();
    // Each sequence is sent when its temporary object ends with the statement, so these are three
    // separate touch events.
    QTest::touchEvent(&win, screen).press(0, QPoint(20, 20));
    // Finger 0 is stationary and logs nothing. Finger 1 gets id 16 + 1 = 17 and no p, since finger
    // 0 is still down.
    QTest::touchEvent(&win, screen).stationary(0).press(1, QPoint(60, 40));
    QTest::touchEvent(&win, screen).release(0, QPoint(20, 20)).release(1, QPoint(60, 40));

    QPointingDevice stylus(QStringLiteral("stylus"), 78, QInputDevice::DeviceType::Stylus,
                           QPointingDevice::PointerType::Pen,
                           QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    QTabletEvent press(QEvent::TabletPress, &stylus, QPointF(30, 31),
                       QPointF(win.mapToGlobal(QPoint(30, 31))), 0.5, 0, 0, 0, 0, 0, Qt::NoModifier,
                       Qt::LeftButton, Qt::LeftButton);
    QGuiApplication::sendEvent(&win, &press);
    QTabletEvent release(QEvent::TabletRelease, &stylus, QPointF(30, 31),
                         QPointF(win.mapToGlobal(QPoint(30, 31))), 0, 0, 0, 0, 0, 0, Qt::NoModifier,
                         Qt::LeftButton, Qt::NoButton);
    QGuiApplication::sendEvent(&win, &release);
    QGuiApplication::processEvents();

    // The mouse press shows f9 because left is 1 and Control is 8; the move carries no Control,
    // leaving f1.
    const Log want = {"down mouse 1 4,5 f9 p",    "update mouse 1 6,7 f1 p", "up mouse 1 6,7 f0 p",
                      "down touch 16 20,20 f1 p", "down touch 17 60,40 f1",  "up touch 16 20,20 f0 p",
                      "up touch 17 60,40 f0",     "down pen 2 30,31 f1 p",   "up pen 2 30,31 f0 p"};
    EXPECT_EQ(win.log, want);
    EXPECT_EQ(win.GetPointerCount(), 0);
    ASSERT_EQ(win.seen.size(), want.size());
    // Entry 7 is the pen press, the eighth line of want.
    EXPECT_DOUBLE_EQ(win.seen[7].pressure, 0.5);
}

TEST_F(CasementTest, UnhandledEventsStayNotAccepted)
{
    struct Case
    {
        const char* name;
        int handled;
    } cases[] = {{"handled", 1}, {"not handled", 0}};
    for (const Case& c : cases) {
        win.handled = c.handled;
        win.log.clear();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(9, 9), QPointF(win.mapToGlobal(QPoint(9, 9))),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(&win, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(9, 9), QPointF(win.mapToGlobal(QPoint(9, 9))),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QGuiApplication::sendEvent(&win, &release);
        QWheelEvent wheel(QPointF(9, 9), QPointF(win.mapToGlobal(QPoint(9, 9))), QPoint(), QPoint(0, 240),
                          Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(&win, &wheel);
        EXPECT_EQ(press.isAccepted(), c.handled != 0) << c.name;
        EXPECT_EQ(wheel.isAccepted(), c.handled != 0) << c.name;
        // The log is the same in both passes: the return value changes acceptance, not which hooks
        // run. The wheel turns two notches, 2 × 120 = 240, with Shift as 4.
        EXPECT_EQ(win.log, (Log{"down mouse 1 9,9 f1 p", "up mouse 1 9,9 f0 p", "wheel 240 f4"})) << c.name;
        EXPECT_EQ(win.GetPointerCount(), 0) << c.name;
    }
}

TEST_F(CasementTest, HidingCancelsPointersThatAreDown)
{
    QPointingDevice* screen = QTest::createTouchDevice();
    // Point 5 becomes id 16 + 5 = 21.
    QTest::touchEvent(&win, screen).press(5, QPoint(10, 10));
    ASSERT_EQ(win.GetPointerCount(), 1);
    ASSERT_NE(win.FindPointer(21), nullptr);
    win.hide();
    QGuiApplication::processEvents();
    // The cancel line repeats f1 because the hook gets the pointer as last stored, still in
    // contact.
    EXPECT_EQ(win.log, (Log{"down touch 21 10,10 f1 p", "cancel touch 21 10,10 f1 p"}));
    EXPECT_EQ(win.GetPointerCount(), 0);
}

} // namespace
