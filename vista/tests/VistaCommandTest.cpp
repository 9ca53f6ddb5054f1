// Plug-in commands loaded by name and run on the framework's views.

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QTest>

#include "TestCommandParam.h"
#include "VistaTestUtil.h"

namespace {

using Log = std::vector<std::string>;

// Keeps the application's hooks in a log of their own, apart from the command's log, so each
// sequence can be compared exactly.
class LoggingApp : public Vista
{
public:
    Log log;
    void OnBeginCommand(VistaCommand*, bool sub) override
    {
        log.push_back(sub ? "app.beginSub" : "app.begin");
    }
    void OnEndCommand(VistaCommand*, bool sub) override { log.push_back(sub ? "app.endSub" : "app.end"); }
};

// The string is static because callers get a bare pointer into it, which has to stay valid after
// the return.
const wchar_t* Module()
{
    static const std::wstring path = QStringLiteral(VISTA_TEST_MODULE).toStdWString();
    return path.c_str();
}

// One document with one shown 3D view. The command log and both parameters are declared after the
// application and so die before it; a command still running at that point would log into destroyed
// objects, which is why TearDown ends the commands first.
class VistaCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HasDisplay())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        TestApp();
        // The document item comes first, because OnInitialUpdate attaches the view item to a
        // document item that already exists.
        doc.Init(&app, &document);
        host = new QWidget;
        host->resize(200, 150);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
        item.Init(&app, host);
        item.OnCreate();
        item.OnInitialUpdate(&document);
        param.log = &log;
        sub.log = &log;
        sub.name = "sub";
    }
    void TearDown() override
    {
        // One call for a sub command and one for the main command, as each call ends a single
        // command. TearDown also runs after a skipped SetUp, when nothing is running and host is
        // still null.
        app.ExitCommand();
        app.ExitCommand();
        delete host;
    }
    QWidget* Pane() { return item.GetGLView().PaneWnd(); }

    LoggingApp app;
    QObject document;
    VistaDocItem doc;
    CountingViewItem item;
    QWidget* host = nullptr;
    Log log;
    TestCommandParam param;
    TestCommandParam sub;
};

} // namespace

// Follows one command through its whole life: start, mouse input, drawing and end. Both logs are
// checked at each stage, as a hook that ran twice or out of order would show up there.
TEST_F(VistaCommands, RunsOnTheViewsAndEndsWithExitCommand)
{
    VistaCommand* cmd = app.RunCommand(Module(), L"CreateTestCommand", &param);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(app.GetCommand(), cmd);
    EXPECT_EQ(app.log, (Log{"app.begin"}));
    EXPECT_EQ(log, (Log{"cmd.begin"}));
    LumenCommand* active = item.GetGLView().GetActiveCommand();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->CommandID(), 0);
    EXPECT_EQ(active->GroupID(), 20130222);

    // mouse input reaches the command with its view context, not the view item
    log.clear();
    // The click is a press and a release. The command logs the press as "down" and the release
    // leads to "click"; it has no hook for the release itself, so no "up" appears.
    QTest::mouseClick(Pane(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(log, (Log{"cmd.down", "cmd.click"}));
    EXPECT_EQ(param.lastContext.viewItem, &item);
    EXPECT_EQ(param.lastContext.docItem, &doc);
    EXPECT_EQ(param.lastContext.glView, &item.GetGLView());
    EXPECT_EQ(param.lastContext.app, &app);
    EXPECT_EQ(item.log, (Log{"down"})) << "the view item sees only the press";

    // the command draws in the view's repaint
    log.clear();
    item.UpdateView();
    // The repaint comes later from the event loop, so the test waits. Only the first entry is
    // compared, because the view may draw more than once meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.empty(); }, 3000));
    EXPECT_EQ(log.front(), "cmd.draw");

    log.clear();
    app.log.clear();
    // Read before the exit, so that the render caused by ending the command is sure to count as
    // new.
    const int draws = item.draws;
    app.ExitCommand();
    EXPECT_EQ(log, (Log{"cmd.end", "cmd.destroyed"}));
    EXPECT_EQ(app.log, (Log{"app.end"}));
    EXPECT_EQ(app.GetCommand(), nullptr);
    EXPECT_EQ(item.GetGLView().GetActiveCommand(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item.draws > draws; }, 3000)) << "views re-rendered";
}

// Sets swallowPresses so that the hook answers 1 to the press. The release is not swallowed, so
// the click still arrives although no "down" came before it.
TEST_F(VistaCommands, CommandsMessageHookSeesTheViewFirst)
{
    param.swallowPresses = true;
    ASSERT_NE(app.RunCommand(Module(), L"CreateTestCommand", &param), nullptr);
    log.clear();
    QTest::mouseClick(Pane(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(log, (Log{"cmd.press", "cmd.click"})) << "the press is consumed: no down";
    EXPECT_EQ(param.lastContext.viewItem, &item);
    EXPECT_EQ(param.lastContext.glView, &item.GetGLView());
    EXPECT_EQ(item.log, (std::vector<std::string>{})) << "nor does the view item see it";
}

// Tells the failures apart by the module count: a name that can't be loaded leaves it at 0, while
// a missing entry leaves it at 1, because the module itself was loaded. An entry that returns null
// stores no command either.
TEST_F(VistaCommands, ModuleIsLoadedOnceAndMissingPiecesGiveNull)
{
    EXPECT_EQ(app.RunCommand(L"libno-such-module-here.so", L"CreateTestCommand", &param), nullptr);
    EXPECT_EQ(app.GetModuleCount(), 0);
    EXPECT_EQ(app.RunCommand(L"", L"CreateTestCommand", &param), nullptr) << "empty module name";
    EXPECT_EQ(app.RunCommand(Module(), L"NoSuchEntry", &param), nullptr);
    EXPECT_EQ(app.GetModuleCount(), 1);
    EXPECT_EQ(app.RunCommand(Module(), L"CreateNothing", &param), nullptr);
    EXPECT_EQ(app.GetCommand(), nullptr);
    ASSERT_NE(app.RunCommand(Module(), L"CreateTestCommand", &param), nullptr);
    EXPECT_EQ(app.GetModuleCount(), 1) << "the same name loads the module once";
}

// The order of the log is the point: the first command is ended, not aborted, and destroyed before
// the second begins. The second uses the sub parameter only for its different name; it runs as a
// main command.
TEST_F(VistaCommands, NewMainCommandEndsTheRunningOne)
{
    param.name = "first";
    VistaCommand* first = app.RunCommand(Module(), L"CreateTestCommand", &param);
    ASSERT_NE(first, nullptr);
    sub.name = "second";
    VistaCommand* next = app.RunCommand(Module(), L"CreateTestCommand", &sub);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(app.GetCommand(), next);
    EXPECT_EQ(log, (Log{"first.begin", "first.end", "first.destroyed", "second.begin"}));
}

TEST_F(VistaCommands, SubCommandRunsBesideTheMainCommand)
{
    EXPECT_EQ(app.RunSubCommand(Module(), L"CreateTestCommand", &sub), nullptr) << "needs a main command";
    ASSERT_NE(app.RunCommand(Module(), L"CreateTestCommand", &param), nullptr);
    VistaCommand* s = app.RunSubCommand(Module(), L"CreateTestCommand", &sub);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(app.GetSubCommand(), s);
    // The sub command takes over as the view's active command with ID 1; the main command has ID 0
    // and waits beneath it.
    EXPECT_EQ(item.GetGLView().GetActiveCommand()->CommandID(), 1);
    log.clear();
    app.ExitCommand();
    EXPECT_EQ(log, (Log{"sub.end", "sub.destroyed"})) << "the sub command ends first";
    EXPECT_NE(app.GetCommand(), nullptr);
    EXPECT_EQ(item.GetGLView().GetActiveCommand()->CommandID(), 0) << "the main command is active again";
    // closing the main window ends what is left
    log.clear();
    // The main window's close event is handed in directly. The result 0 lets the close go on, and
    // the command gets the normal end, not an abort.
    QCloseEvent close;
    qintptr result = 0;
    EXPECT_EQ(app.OnWndMsg(&close, &result), 0);
    EXPECT_EQ(log, (Log{"cmd.end", "cmd.destroyed"}));
    EXPECT_EQ(app.GetCommand(), nullptr);
}

// The riskiest path: the command is destroyed while its own onClick is still on the stack. The log
// isn't cleared after the start, so it shows the full life, with "end" and "destroyed" right after
// "click".
TEST_F(VistaCommands, CommandMayEndItselfFromAClick)
{
    param.exitOnClick = true;
    ASSERT_NE(app.RunCommand(Module(), L"CreateTestCommand", &param), nullptr);
    QTest::mouseClick(Pane(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(log, (Log{"cmd.begin", "cmd.down", "cmd.click", "cmd.end", "cmd.destroyed"}));
    EXPECT_EQ(app.GetCommand(), nullptr);
}

// A command without a view is kept but never begun, so its log holds nothing but "destroyed". The
// log and parameters sit outside the inner scope, because the last commands write to them while
// the application goes away.
TEST(VistaCommandsWithoutViews, NothingToRunOnKeepsTheCommandUntilItEnds)
{
    Log log;
    TestCommandParam param;
    param.log = &log;
    // The copy takes the log pointer too, so both parameters write to one log and the order
    // between the commands can be checked.
    TestCommandParam other = param;
    other.name = "other";
    {
        Vista app;
        VistaCommand* cmd = app.RunCommand(Module(), L"CreateTestCommand", &param);
        ASSERT_NE(cmd, nullptr) << "stored and returned";
        EXPECT_EQ(app.GetCommand(), cmd);
        EXPECT_TRUE(log.empty()) << "not started: there is no view";
        app.ExitCommand();
        EXPECT_EQ(log, (Log{"cmd.destroyed"}));
        EXPECT_EQ(app.GetCommand(), nullptr);

        // a document item without views: the same; a new command replaces it, the end takes the last
        log.clear();
        VistaDocItem doc;
        QObject document;
        doc.Init(&app, &document);
        ASSERT_NE(app.RunCommand(Module(), L"CreateTestCommand", &param), nullptr);
        ASSERT_NE(app.RunCommand(Module(), L"CreateTestCommand", &other), nullptr);
        EXPECT_EQ(log, (Log{"cmd.destroyed"}));
        ASSERT_NE(app.RunSubCommand(Module(), L"CreateTestCommand", &param), nullptr);
        EXPECT_NE(app.GetSubCommand(), nullptr);
        app.RemoveDocItem(&doc);
    }
    // The log was cleared after the first exit. The first entry is the replaced main command, the
    // second is the sub command, which was also named "cmd", and the last is the main command
    // "other".
    EXPECT_EQ(log, (Log{"cmd.destroyed", "cmd.destroyed", "other.destroyed"})) << "nothing left behind";
}

// The command's code lives in the module, so it must be destroyed before the module is unloaded.
// The view item is declared outside the scope and outlives the application, which allows the check
// that its view no longer holds the command. Here the command is aborted, not ended.
TEST(VistaCommandsWithoutViews, ApplicationEndEndsTheCommandsBeforeFreeingModules)
{
    if (!HasDisplay())
        GTEST_SKIP() << "needs a display";
    TestApp();
    Log log;
    TestCommandParam param;
    param.log = &log;
    QWidget host;
    host.resize(50, 50);
    CountingViewItem item;
    QObject document;
    {
        Vista app;
        VistaDocItem doc;
        doc.Init(&app, &document);
        item.Init(&app, &host);
        item.OnCreate();
        item.OnInitialUpdate(&document);
        ASSERT_NE(app.RunCommand(Module(), L"CreateTestCommand", &param), nullptr);
    }
    EXPECT_EQ(log, (Log{"cmd.begin", "cmd.abort", "cmd.destroyed"}));
    EXPECT_EQ(item.GetGLView().GetActiveCommand(), nullptr);
}
