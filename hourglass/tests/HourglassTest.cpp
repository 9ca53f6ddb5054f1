/*
 * Runs the wait dialog with real tasks and checks how it ends and what its widgets show. A task is
 * mostly a lambda executed on the dialog's worker thread, while single-shot timers play the user
 * on the dialog thread. Where the order of steps matters, the two threads signal each other
 * through atomic flags. Widgets can still be read after DoModal() returns, because the dialog
 * lives as long as its manager. The task is declared before the manager, whose destructor still
 * reads it.
 */
#include "Hourglass.h"
#include "ColorButton.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Creates the application object on the first call and hands out the same one afterwards, since Qt
// allows just one per process; it is deliberately not deleted.
QApplication* App()
{
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "hourglass_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Turns a function into a task body. The function runs on the worker thread, so what it shares
// with the test must be atomic or left untouched until DoModal() has returned.
class FnTask : public WaitEvent
{
public:
    explicit FnTask(std::function<bool(WaitEvent&)> fn) : m_fn(std::move(fn)) {}
    bool Loop() override { return m_fn(*this); }

private:
    std::function<bool(WaitEvent&)> m_fn;
};

// Runs fn on the dialog thread once the dialog's event loop is running.
void OnDialog(CDlgWait* dlg, int ms, std::function<void()> fn) { QTimer::singleShot(ms, dlg, std::move(fn)); }

// Polls up to 5000 times with a sleep of 1 ms, so a signal that fails to come costs some seconds
// instead of hanging the run. On the dialog thread this blocks event handling meanwhile.
bool WaitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 5000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read once more, so a flag raised during the last sleep still counts.
    return flag;
}

class HourglassTest : public ::testing::Test
{
protected:
    void SetUp() override { App(); }
};

TEST_F(HourglassTest, TaskResultDecidesOutcomeWithoutUserAction)
{
    struct Case
    {
        const char* name;
        bool result;
        std::intptr_t expected;
    };
    const Case cases[] = {
        {"true ends with OK", true, CDlgWaitMngr::IDOK},
        {"false ends with cancel", false, CDlgWaitMngr::IDCANCEL},
    };
    for (const Case& c : cases) {
        FnTask task([&](WaitEvent&) { return c.result; });
        CDlgWaitMngr mngr(nullptr);
        mngr.SetWaitEvent(&task);
        // Attaching through the manager must also set the task's link back to the dialog.
        EXPECT_EQ(task.GetDlgWait(), mngr.GetDlgWait()) << c.name;
        EXPECT_EQ(mngr.DoModal(), c.expected) << c.name;
        // The dialog is hidden at this point but not yet destroyed; that happens when the manager
        // leaves scope.
        EXPECT_FALSE(mngr.GetDlgWait()->isVisible()) << c.name;
    }
}

TEST_F(HourglassTest, BaseTaskReturnsFalse)
{
    WaitEvent task;
    CDlgWaitMngr mngr(nullptr);
    mngr.SetWaitEvent(&task);
    // The inherited Loop() returns false, which ends the dialog like a failed task.
    EXPECT_EQ(mngr.DoModal(), CDlgWaitMngr::IDCANCEL);
}

TEST_F(HourglassTest, DialogShowsInitialTextsAndColours)
{
    FnTask task([](WaitEvent&) { return true; });
    CDlgWaitMngr mngr(nullptr);
    CDlgWait* dlg = mngr.GetDlgWait();
    // These texts and the red border are set by the constructor, so they are checked before the
    // dialog opens.
    EXPECT_EQ(dlg->windowTitle().toStdWString(), L"待機中");
    EXPECT_EQ(dlg->GetMsgCtrl()->text().toStdWString(), L"待機中...");
    EXPECT_EQ(dlg->GetCancelButton()->text().toStdWString(), L"キャンセル");
    EXPECT_EQ(dlg->GetCancelButton()->GetBorder(), QColor(255, 0, 0));
    mngr.SetWaitEvent(&task);
    mngr.DoModal();
    // Opening switches the cancel button to colour type 1.
    EXPECT_EQ(dlg->GetCancelButton()->GetColorType(), 1);
    EXPECT_EQ(dlg->GetCancelButton()->GetBorder(), QColor(220, 150, 0));
}

// The setters only queue their changes, so these checks also show that updates posted just before
// the task returns are applied before DoModal() does.
TEST_F(HourglassTest, WorkerUpdatesArrive)
{
    FnTask task([](WaitEvent& t) {
        t.SetTitle(L"データ読込");
        t.SetRange(0, 10);
        t.SetPos(7);
        t.SetMsg(L"読み込み中");
        t.EnableCancel(0);
        return true;
    });
    CDlgWaitMngr mngr(nullptr);
    mngr.SetWaitEvent(&task);
    ASSERT_EQ(mngr.DoModal(), CDlgWaitMngr::IDOK);
    CDlgWait* dlg = mngr.GetDlgWait();
    EXPECT_EQ(dlg->windowTitle().toStdWString(), L"データ読込");
    EXPECT_EQ(dlg->GetProgressCtrl()->minimum(), 0);
    EXPECT_EQ(dlg->GetProgressCtrl()->maximum(), 10);
    EXPECT_EQ(dlg->GetProgressCtrl()->value(), 7);
    EXPECT_EQ(dlg->GetMsgCtrl()->text().toStdWString(), L"読み込み中");
    EXPECT_FALSE(dlg->GetCancelButton()->isEnabled());
}

// Ranges and positions stay as the task set them; the bar shows the position clamped to the
// range (a reversed range fills the other way) and never loses it.
TEST_F(HourglassTest, ProgressOutsideTheRangeIsKeptAndDrawnClamped)
{
    struct Step
    {
        bool range; // SetRange(a, b), else SetPos(a)
        // b is ignored by a SetPos step.
        int a, b;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        int low, high, pos;         // as set
        int barMin, barMax, barPos; // as drawn
    };
    // Worked values: in the reversed range 10 to 0, position 7 lies 3 steps from the low end 10,
    // so the bar of 0 to 10 shows 3; position -4 is clamped to 0 and fills all 10. Position 50 is
    // drawn as 10 while the range ends at 10, but because 50 itself is kept, widening to 100 draws
    // it at 50. The empty range 5 to 5 becomes a bar of 0 to 1 that is full at 5 and empty at 4.
    const Case cases[] = {
        {"above the range", {{true, 0, 10}, {false, 15, 0}}, 0, 10, 15, 0, 10, 10},
        {"below the range", {{true, 0, 10}, {false, 5, 0}, {false, -5, 0}}, 0, 10, -5, 0, 10, 0},
        {"range widened after the position",
         {{true, 0, 10}, {false, 50, 0}, {true, 0, 100}},
         0,
         100,
         50,
         0,
         100,
         50},
        {"reversed range", {{true, 10, 0}, {false, 7, 0}}, 10, 0, 7, 0, 10, 3},
        {"reversed range, outside", {{true, 10, 0}, {false, -4, 0}}, 10, 0, -4, 0, 10, 10},
        {"empty range reached", {{true, 5, 5}, {false, 5, 0}}, 5, 5, 5, 0, 1, 1},
        {"empty range not reached", {{true, 5, 5}, {false, 4, 0}}, 5, 5, 4, 0, 1, 0},
    };
    for (const Case& c : cases) {
        FnTask task([&](WaitEvent& t) {
            for (const Step& s : c.steps) {
                if (s.range)
                    t.SetRange(s.a, s.b);
                else
                    t.SetPos(s.a);
            }
            return true;
        });
        CDlgWaitMngr mngr(nullptr);
        mngr.SetWaitEvent(&task);
        // ASSERT leaves the whole test at the first bad outcome, so the cases after it do not run.
        ASSERT_EQ(mngr.DoModal(), CDlgWaitMngr::IDOK) << c.name;
        CDlgWait* dlg = mngr.GetDlgWait();
        EXPECT_EQ(dlg->GetRangeLow(), c.low) << c.name;
        EXPECT_EQ(dlg->GetRangeHigh(), c.high) << c.name;
        EXPECT_EQ(dlg->GetPos(), c.pos) << c.name;
        EXPECT_EQ(dlg->GetProgressCtrl()->minimum(), c.barMin) << c.name;
        EXPECT_EQ(dlg->GetProgressCtrl()->maximum(), c.barMax) << c.name;
        EXPECT_EQ(dlg->GetProgressCtrl()->value(), c.barPos) << c.name;
    }
}

TEST_F(HourglassTest, CancelDuringLongStepEndsWithCancelEvenWhenTaskSucceeds)
{
    struct Case
    {
        const char* name;
        bool useEscape;
    };
    const Case cases[] = {{"cancel button", false}, {"escape key", true}};
    for (const Case& c : cases) {
        // A handshake: started shows that the worker is inside its task, and release keeps it
        // there until the cancel has been made and its effects recorded.
        std::atomic<bool> started{false}, release{false};
        FnTask task([&](WaitEvent& t) {
            started = true;
            WaitFor(release);
            (void)t;
            return true; // the step ends well, but the user already cancelled
        });
        CDlgWaitMngr mngr(nullptr);
        CDlgWait* dlg = mngr.GetDlgWait();
        mngr.SetWaitEvent(&task);
        std::wstring textAfterCancel;
        // A value no check expects, so the test fails if the timer function did not run.
        int typeAfterCancel = -1;
        OnDialog(dlg, 0, [&] {
            WaitFor(started);
            if (c.useEscape)
                QTest::keyClick(dlg, Qt::Key_Escape);
            else
                QTest::mouseClick(dlg->GetCancelButton(), Qt::LeftButton);
            // Read before release is set, so this is the look of the dialog while the cancelled
            // task is still running.
            textAfterCancel = dlg->GetMsgCtrl()->text().toStdWString();
            typeAfterCancel = dlg->GetCancelButton()->GetColorType();
            release = true;
        });
        EXPECT_EQ(mngr.DoModal(), CDlgWaitMngr::IDCANCEL) << c.name;
        EXPECT_EQ(textAfterCancel, L"キャンセル中...") << c.name;
        // Opening sets colour type 1; the cancel puts it back to 0.
        EXPECT_EQ(typeAfterCancel, 0) << c.name;
        EXPECT_EQ(dlg->GetMsgCtrl()->text().toStdWString(), L"キャンセル中...") << c.name;
        // The flag stays set after the dialog has ended.
        EXPECT_TRUE(dlg->IsCancel()) << c.name;
    }
}

// After a cancel the dialog thread keeps handling events while the task still runs (it never
// waits on the worker), and it ends only once the worker has ended.
TEST_F(HourglassTest, CancelNeverBlocksTheDialogThread)
{
    std::atomic<bool> started{false}, release{false}, finished{false};
    FnTask task([&](WaitEvent& t) {
        started = true;
        WaitFor(release);
        // Set as the task's last step but one, so a dialog that ended earlier would leave it
        // false.
        finished = true;
        return !t.IsCancel();
    });
    CDlgWaitMngr mngr(nullptr);
    CDlgWait* dlg = mngr.GetDlgWait();
    mngr.SetWaitEvent(&task);
    int eventsWhileRunning = 0;
    bool runningAfterCancel = false;
    // Schedules itself again through the reference to tick, which therefore has to stay in scope
    // until DoModal() returns.
    std::function<void()> tick = [&] {
        // Each tick is one event handled on the dialog thread during the worker's step.
        if (!finished && dlg->isVisible())
            ++eventsWhileRunning;
        // The third counted tick releases the worker and schedules no further one, which is why
        // the count below is exactly 3.
        if (eventsWhileRunning >= 3)
            release = true;
        else
            OnDialog(dlg, 1, tick);
    };
    OnDialog(dlg, 0, [&] {
        WaitFor(started);
        QTest::mouseClick(dlg->GetCancelButton(), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(dlg); // the posted cancel command is handled here
        // Recorded after the cancel was handled: the worker is still held by release, so the
        // dialog must still be open.
        runningAfterCancel = dlg->IsWorkerRunning() && dlg->isVisible();
        OnDialog(dlg, 1, tick);
    });
    EXPECT_EQ(mngr.DoModal(), CDlgWaitMngr::IDCANCEL);
    EXPECT_TRUE(runningAfterCancel);
    EXPECT_EQ(eventsWhileRunning, 3);
    EXPECT_TRUE(finished.load()) << "the dialog ended before its worker";
    EXPECT_FALSE(dlg->IsWorkerRunning());
}

TEST_F(HourglassTest, EscapeIsIgnoredWhileCancelIsDisabled)
{
    std::atomic<bool> disabled{false}, release{false};
    FnTask task([&](WaitEvent& t) {
        t.EnableCancel(0);
        // Tells only that the change was posted, not that the button is already disabled.
        disabled = true;
        WaitFor(release);
        return true;
    });
    CDlgWaitMngr mngr(nullptr);
    CDlgWait* dlg = mngr.GetDlgWait();
    mngr.SetWaitEvent(&task);
    OnDialog(dlg, 0, [&] {
        // Blocks the dialog thread, so the posted change cannot be applied yet; the qWaitFor below
        // runs the event loop for that.
        WaitFor(disabled);
        // Let the queued update reach the button, then try to cancel.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg->GetCancelButton()->isEnabled(); }));
        QTest::keyClick(dlg, Qt::Key_Escape);
        // Released only after the key press, so that Escape meets a running task.
        release = true;
    });
    // OK shows that no cancel was noted, since a noted one would override the task's true.
    EXPECT_EQ(mngr.DoModal(), CDlgWaitMngr::IDOK);
    EXPECT_EQ(dlg->GetMsgCtrl()->text().toStdWString(), L"待機中...");
}

TEST_F(HourglassTest, TaskSeesCancelRequestWhenPolling)
{
    std::atomic<bool> started{false};
    std::atomic<int> polls{0};
    FnTask task([&](WaitEvent& t) {
        started = true;
        // Only the cancel request ends this loop, so DoModal() returning at all already shows that
        // the task saw it.
        while (!t.IsCancel()) {
            ++polls;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    });
    CDlgWaitMngr mngr(nullptr);
    mngr.SetWaitEvent(&task);
    OnDialog(mngr.GetDlgWait(), 0, [&] {
        WaitFor(started);
        QTest::mouseClick(mngr.GetDlgWait()->GetCancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(mngr.DoModal(), CDlgWaitMngr::IDCANCEL);
    EXPECT_GT(polls.load(), 0);
}

TEST_F(HourglassTest, WorkerUpdatesDuringCancelWaitNeverDeadlock)
{
    // Repeated because a deadlock would depend on how the two threads happen to interleave; every
    // run uses a new dialog and worker.
    for (int run = 0; run < 40; ++run) {
        std::atomic<bool> started{false};
        std::atomic<int> updatesAfterCancel{0};
        FnTask task([&](WaitEvent& t) {
            t.SetRange(0, 1000);
            started = true;
            int i = 0;
            while (!t.IsCancel()) {
                // The remainder keeps positions within 0 to 999, however long the loop runs.
                t.SetPos(i++ % 1000);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            // The dialog thread now waits for this thread: keep updating it.
            for (int k = 0; k < 500; ++k) {
                t.SetPos(k);
                t.SetMsg(L"処理中 " + std::to_wstring(k));
                t.SetTitle(L"タイトル");
                // Switches the button off for even k and on for odd k, while the cancel is already
                // pending.
                t.EnableCancel(k % 2);
                ++updatesAfterCancel;
            }
            return true;
        });
        CDlgWaitMngr mngr(nullptr);
        mngr.SetWaitEvent(&task);
        OnDialog(mngr.GetDlgWait(), 0, [&] {
            WaitFor(started);
            // The same call that Escape and the window's close button lead to.
            mngr.GetDlgWait()->reject();
        });
        EXPECT_EQ(mngr.DoModal(), CDlgWaitMngr::IDCANCEL) << "run " << run;
        // All 500 rounds were made, so the dialog let the worker finish instead of ending early.
        EXPECT_EQ(updatesAfterCancel.load(), 500) << "run " << run;
    }
}

TEST_F(HourglassTest, DialogWithoutTaskWaitsForUserAndEndsWithCancel)
{
    // No task is attached, so nothing but the user can end this dialog.
    CDlgWaitMngr mngr(nullptr);
    bool stillOpen = false;
    // The 50 ms give a dialog that wrongly closes by itself the time to do so before the check.
    OnDialog(mngr.GetDlgWait(), 50, [&] {
        stillOpen = mngr.GetDlgWait()->isVisible();
        QTest::mouseClick(mngr.GetDlgWait()->GetCancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(mngr.DoModal(), CDlgWaitMngr::IDCANCEL);
    EXPECT_TRUE(stillOpen);
}

TEST_F(HourglassTest, TaskWithoutDialogIgnoresUpdates)
{
    FnTask task([](WaitEvent&) { return true; });
    task.SetMsg(L"x");
    task.SetPos(3);
    EXPECT_FALSE(task.IsCancel());
    EXPECT_EQ(task.GetWnd(), nullptr);
    {
        // Never opened: attaching and detaching must work without DoModal() having run.
        CDlgWaitMngr mngr(nullptr);
        mngr.SetWaitEvent(&task);
        EXPECT_EQ(task.GetWnd(), mngr.GetDlgWait());
    }
    // The handle's end detaches the task from the destroyed dialog.
    EXPECT_EQ(task.GetWnd(), nullptr);
}

} // namespace
