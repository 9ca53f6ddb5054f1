/*
 * Checks the view without a page: the order of the paint passes, the reuse of the A image, the
 * life of a command in its group, and mouse input reaching that command. Painter and Command
 * append a word to a shared Log for each call they get, so a test compares the exact order of
 * calls. Most logs are cleared between steps; where they are not, the expected list covers
 * everything since the start.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "Easel.h"

namespace {

using Log = std::vector<std::string>;

bool HasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

void TestApp()
{
    static int argc = 1;
    static char name[] = "easel_tests";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        // Has to precede the QApplication constructor, which chooses the platform plugin.
        if (!HasDisplay())
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

class Painter : public EaselPaintEvent
{
public:
    Painter(Log* log, std::string name, QColor color) : log_(log), name_(std::move(name)), color_(color) {}
    void OnPaintA(Easel*, QPainter& p) override
    {
        log_->push_back(name_ + ".A");
        // Every painter fills the same 10 × 10 corner, so its colour tells who painted last.
        p.fillRect(0, 0, 10, 10, color_);
    }
    void OnPaintB(Easel*, QPainter&) override { log_->push_back(name_ + ".B"); }

private:
    Log* log_;
    std::string name_;
    QColor color_;
};

class Command : public EaselCommand
{
public:
    explicit Command(Log* log) : log_(log) {}
    void OnBegin() override { log_->push_back("begin"); }
    void OnEnd() override { log_->push_back("end"); }
    void OnAbort() override { log_->push_back("abort"); }
    void OnPaintB(Easel*, QPainter&) override { log_->push_back("cmd.B"); }
    void onLButtonDown(Easel*, unsigned int, const QPoint&) override { log_->push_back("down"); }
    void onLButtonUp(Easel*, unsigned int, const QPoint&) override { log_->push_back("up"); }
    void onClick(Easel*, unsigned int, const QPoint&) override { log_->push_back("click"); }
    bool swallowPresses = false;
    int onMessage(Easel*, QEvent* e, qintptr*) override
    {
        // Logging presses alone keeps moves, releases and other events out of the expected lists.
        if (e->type() != QEvent::MouseButtonPress)
            return 0;
        log_->push_back("message");
        // Non-zero takes the event, so onLButtonDown is not called for it.
        return swallowPresses ? 1 : 0;
    }

private:
    Log* log_;
};

} // namespace

TEST(Easel, PaintPassesAndTheKeptImage)
{
    TestApp();
    Log log;
    Easel view;
    view.ChangeViewSize(20, 20);
    Painter a(&log, "a", Qt::red), b(&log, "b", Qt::blue);
    view.AddPaintEvent(&a);
    view.AddPaintEvent(&b);
    QImage img = view.Render();
    EXPECT_EQ(log, (Log{"a.A", "b.A", "a.B", "b.B"}));
    // b was registered after a and covers its red.
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::blue));
    log.clear();
    view.InvalidateView();
    img = view.Render();
    EXPECT_EQ(log, (Log{"a.B", "b.B"}));
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::blue)) << "the A passes' image is kept";
    log.clear();
    // InvalidateView holds for one repaint; without a new call both passes run again.
    view.Render();
    EXPECT_EQ(log, (Log{"a.A", "b.A", "a.B", "b.B"}));
    log.clear();
    // The order matters here: the later InvalidateView must not cancel the A passes that
    // UpdateView asked for.
    view.UpdateView();
    view.InvalidateView();
    view.Render();
    EXPECT_EQ(log, (Log{"a.A", "b.A", "a.B", "b.B"})) << "a pending A pass is not dropped";
}

TEST(Easel, CommandsRunForTheirGroupAndPaintOnTop)
{
    TestApp();
    Log log;
    Command cmd(&log);
    EXPECT_FALSE(cmd.Run(1, 77, false, false)) << "no view in the group";
    Easel view;
    view.GroupID(77);
    view.ChangeViewSize(8, 8);
    ASSERT_TRUE(cmd.Run(1, 77, false, false));
    EXPECT_EQ(view.GetActiveCommand(), &cmd);
    view.Render();
    // Exit(true) ends in OnAbort, Exit(false) in OnEnd; only one of the two is called.
    cmd.Exit(true);
    EXPECT_EQ(log, (Log{"begin", "cmd.B", "abort"}));
    EXPECT_EQ(view.GetActiveCommand(), nullptr);

    bool gone = false;
    // Reports its destruction through a flag outside the object, which can still be read once the
    // command is gone.
    struct Auto : Command
    {
        bool* gone;
        Auto(Log* l, bool* g) : Command(l), gone(g) {}
        ~Auto() override { *gone = true; }
    };
    // On the heap because autoDelete makes Exit delete it; the pointer must not be used after
    // that.
    auto* a = new Auto(&log, &gone);
    ASSERT_TRUE(a->Run(2, 77, true, true));
    a->Exit(false);
    EXPECT_TRUE(gone);
}

TEST(Easel, ACommandRunsInOneGroupAtATime)
{
    TestApp();
    Log log;
    Easel a, b;
    a.GroupID(78);
    b.GroupID(79);
    Command cmd(&log);
    ASSERT_TRUE(cmd.Run(1, 78, false, false));
    // Running it again for group 79 first aborts the run in group 78, hence "abort" before the
    // second "begin".
    ASSERT_TRUE(cmd.Run(1, 79, false, false));
    EXPECT_EQ(a.GetActiveCommand(), nullptr) << "left the first group";
    EXPECT_EQ(b.GetActiveCommand(), &cmd);
    cmd.Exit(false);
    EXPECT_EQ(b.GetActiveCommand(), nullptr) << "no copy left running after Exit";
    EXPECT_EQ(log, (Log{"begin", "abort", "begin", "end"}));
}

TEST(Easel, WindowMouseGoesToTheCommand)
{
    if (!HasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    TestApp();
    QWidget host;
    host.resize(100, 80);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    Easel view;
    ASSERT_TRUE(view.Create(&host));
    EXPECT_EQ(view.FormRect(), QRect(0, 0, 100, 80));
    view.GroupID(5);
    Log log;
    Command cmd(&log);
    ASSERT_TRUE(cmd.Run(1, 5, false, false));
    QTest::mouseClick(view.PaneWnd(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(log, (Log{"begin", "message", "down", "up", "click"}));
    log.clear();
    cmd.swallowPresses = true;
    QTest::mouseClick(view.PaneWnd(), Qt::LeftButton, {}, QPoint(10, 10));
    // Taking the press only suppresses "down"; the release and the click still arrive.
    EXPECT_EQ(log, (Log{"message", "up", "click"})) << "the hook took the press";
    cmd.swallowPresses = false;

    // the window's repaint: A passes, then B passes and the command's on top
    Painter red(&log, "p", Qt::red);
    view.AddPaintEvent(&red);
    log.clear();
    // grab() paints the widget through its normal paint event, so this covers the window's path
    // rather than Render().
    const QImage shown = view.PaneWnd()->grab().toImage();
    EXPECT_EQ(log, (Log{"p.A", "p.B", "cmd.B"}));
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(50, 50), QColor(Qt::white));
    view.AddUserData(L"k", 7);
    // The second add leaves 7 in place.
    view.AddUserData(L"k", 8);
    EXPECT_EQ(view.GetUserData(L"k"), 7u);
    EXPECT_EQ(view.RemoveUserData(L"k"), 7u);
    // A missing name reads as 0, the same as a stored 0.
    EXPECT_EQ(view.GetUserData(L"k"), 0u);
    cmd.Exit(false);
}
