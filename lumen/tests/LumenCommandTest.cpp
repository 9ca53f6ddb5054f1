// Command life cycle and view registries; the views need no window.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Lumen.h"

namespace {

// Writes each callback into a log shared by several commands, so that a test can compare the order
// of events across them. A normal Exit brings end; Exit(true), or being pushed out by another
// command, brings abort. The log and the flag are borrowed pointers, so the tests declare them
// before the commands and they outlive them.
class LoggingCommand : public LumenCommand
{
public:
    LoggingCommand(std::vector<std::string>* log, std::string name, bool* destroyed = nullptr)
        : log_(log), name_(std::move(name)), destroyed_(destroyed)
    {}
    ~LoggingCommand() override
    {
        // The flag can still be read once a command has deleted itself, when the object no longer
        // can.
        if (destroyed_)
            *destroyed_ = true;
    }
    void GLBegin() override { log_->push_back(name_ + ".begin"); }
    void GLEnd() override { log_->push_back(name_ + ".end"); }
    void GLAbort() override { log_->push_back(name_ + ".abort"); }

private:
    std::vector<std::string>* log_;
    std::string name_;
    bool* destroyed_;
};

using Log = std::vector<std::string>;

} // namespace

TEST(LumenCommand, RunNeedsAViewOfTheGroup)
{
    Log log;
    LoggingCommand cmd(&log, "c");
    // The arguments are command id, group, exclusive and auto-delete. With no view in group 4711
    // Run returns false and calls nothing, and the command can still be started later.
    EXPECT_FALSE(cmd.Run(1, 4711, false, false));
    EXPECT_FALSE(cmd.IsRunning());
    EXPECT_TRUE(log.empty());
    Lumen view;
    view.GroupID(4711);
    EXPECT_TRUE(cmd.Run(1, 4711, false, false));
    EXPECT_TRUE(cmd.IsRunning());
    EXPECT_EQ(cmd.CommandID(), 1);
    EXPECT_EQ(cmd.GroupID(), 4711);
    EXPECT_EQ(view.GetActiveCommand(), &cmd);
    EXPECT_EQ(log, Log{"c.begin"});
    cmd.Exit(false);
    EXPECT_EQ(view.GetActiveCommand(), nullptr);
}

TEST(LumenCommand, NonExclusiveCommandsStackAndExitRestoresTheEarlierOne)
{
    Log log;
    Lumen a, b, other;
    a.GroupID(5);
    b.GroupID(5);
    other.GroupID(6);
    LoggingCommand first(&log, "first"), second(&log, "second");
    ASSERT_TRUE(first.Run(1, 5, false, false));
    ASSERT_TRUE(second.Run(2, 5, false, false));
    // Both commands keep running; only the newest is the active one, and it is active in both
    // views of the group.
    EXPECT_TRUE(first.IsRunning());
    EXPECT_TRUE(second.IsRunning());
    EXPECT_EQ(a.GetActiveCommand(), &second);
    EXPECT_EQ(b.GetActiveCommand(), &second);
    EXPECT_EQ(other.GetActiveCommand(), nullptr) << "other groups are untouched";

    second.Exit(false);
    EXPECT_EQ(a.GetActiveCommand(), &first);
    EXPECT_EQ(b.GetActiveCommand(), &first);
    first.Exit(true);
    EXPECT_EQ(a.GetActiveCommand(), nullptr);
    EXPECT_EQ(log, (Log{"first.begin", "second.begin", "second.end", "first.abort"}));
    // Exit on a command that has already ended adds no callback, so the log stays at 4 entries.
    first.Exit(false); // no longer running: nothing
    EXPECT_EQ(log.size(), 4u);
}

TEST(LumenCommand, SameIdOrExclusiveAbortsRunningCommands)
{
    struct Case
    {
        int id;
        bool exclusive;
        Log expected;
        bool firstRuns, secondRuns;
        const char* name;
    };
    // Displaced commands get their abort before the new one begins. Taking id 1 aborts only first,
    // and second stays running beneath third.
    const Case cases[] = {
        {1,
         false,
         {"first.begin", "second.begin", "first.abort", "third.begin"},
         false,
         true,
         "same id, not exclusive: only that one"},
        {3, false, {"first.begin", "second.begin", "third.begin"}, true, true, "new id, not exclusive"},
        {3,
         true,
         {"first.begin", "second.begin", "second.abort", "first.abort", "third.begin"},
         false,
         false,
         "exclusive: every command of the group, newest first"},
    };
    for (const Case& c : cases) {
        Log log;
        Lumen view;
        view.GroupID(8);
        LoggingCommand first(&log, "first"), second(&log, "second"), third(&log, "third");
        Lumen foreign;
        foreign.GroupID(9);
        // It takes id 1 as first does, but in group 9, so it shows that neither an equal id nor an
        // exclusive start reaches across groups.
        LoggingCommand elsewhere(&log, "elsewhere");
        ASSERT_TRUE(first.Run(1, 8, false, false));
        ASSERT_TRUE(second.Run(2, 8, false, false));
        ASSERT_TRUE(elsewhere.Run(1, 9, false, false));
        // The expected logs list only group 8. Just the begin entry is removed, so an unwanted
        // elsewhere.abort would still show up as a difference.
        log.erase(std::remove(log.begin(), log.end(), "elsewhere.begin"), log.end());
        ASSERT_TRUE(third.Run(c.id, 8, c.exclusive, false));
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_EQ(first.IsRunning(), c.firstRuns) << c.name;
        EXPECT_EQ(second.IsRunning(), c.secondRuns) << c.name;
        EXPECT_TRUE(elsewhere.IsRunning()) << c.name << ": other group";
        EXPECT_EQ(view.GetActiveCommand(), &third) << c.name;
        third.Exit(false);
        second.Exit(false);
        first.Exit(false);
        elsewhere.Exit(false);
    }
}

TEST(LumenCommand, AutoDeleteCommandsAreDestroyedWhenTheyEnd)
{
    Log log;
    Lumen view;
    view.GroupID(3);
    bool destroyed = false;
    // An auto-delete command has to come from new, since it deletes itself when it ends. After
    // Exit the pointer dangles, so the checks use only the flag, the log and the view.
    auto* cmd = new LoggingCommand(&log, "auto", &destroyed);
    ASSERT_TRUE(cmd->Run(1, 3, false, true));
    cmd->Exit(false);
    EXPECT_TRUE(destroyed) << "destroyed before Exit returns";
    EXPECT_EQ(log, (Log{"auto.begin", "auto.end"}));
    EXPECT_EQ(view.GetActiveCommand(), nullptr);

    // aborted by a newer command
    bool abortedDestroyed = false;
    auto* old = new LoggingCommand(&log, "old", &abortedDestroyed);
    ASSERT_TRUE(old->Run(1, 3, false, true));
    LoggingCommand next(&log, "next");
    ASSERT_TRUE(next.Run(1, 3, false, false));
    EXPECT_TRUE(abortedDestroyed);
    next.Exit(false);
}

TEST(LumenCommand, RestartingARunningAutoDeleteCommandKeepsIt)
{
    Log log;
    Lumen view;
    view.GroupID(12);
    bool destroyed = false;
    auto* cmd = new LoggingCommand(&log, "c", &destroyed);
    ASSERT_TRUE(cmd->Run(1, 12, false, true));
    // The second Run finds its own id running and aborts it, but that abort must not trigger the
    // delete, or Run would go on to begin a destroyed object.
    ASSERT_TRUE(cmd->Run(1, 12, false, true));
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(cmd->IsRunning());
    EXPECT_EQ(log, (Log{"c.begin", "c.abort", "c.begin"}));
    cmd->Exit(false);
    EXPECT_TRUE(destroyed);
}

TEST(LumenCommand, DestroyingARunningCommandDetachesIt)
{
    Log log;
    Lumen view;
    view.GroupID(13);
    LoggingCommand keep(&log, "keep");
    ASSERT_TRUE(keep.Run(1, 13, false, false));
    {
        LoggingCommand gone(&log, "gone");
        ASSERT_TRUE(gone.Run(2, 13, false, false));
        EXPECT_EQ(view.GetActiveCommand(), &gone);
    }
    // Unlike Exit, destruction leaves the view with no active command, although keep is still
    // running, as its later end entry shows.
    EXPECT_EQ(view.GetActiveCommand(), nullptr);
    keep.Exit(false);
    EXPECT_EQ(log.back(), "keep.end");
}

TEST(LumenCommand, ACommandRunsInOneGroupAtATime)
{
    Log log;
    Lumen a, b;
    a.GroupID(14);
    b.GroupID(15);
    LoggingCommand earlier(&log, "earlier");
    ASSERT_TRUE(earlier.Run(2, 14, false, false));
    bool destroyed = false;
    // Allocated with new but without auto-delete, because the test runs it again after Exit and
    // deletes it by hand.
    auto* cmd = new LoggingCommand(&log, "c", &destroyed);
    ASSERT_TRUE(cmd->Run(1, 14, false, false));
    // The start in group 15 first aborts the run in group 14, so the log has c.abort between the
    // two begins.
    ASSERT_TRUE(cmd->Run(1, 15, false, false));
    EXPECT_EQ(a.GetActiveCommand(), &earlier) << "the first group gets its earlier command back";
    EXPECT_EQ(b.GetActiveCommand(), cmd);
    EXPECT_EQ(log, (Log{"earlier.begin", "c.begin", "c.abort", "c.begin"}));
    cmd->Exit(false);
    EXPECT_EQ(a.GetActiveCommand(), &earlier);
    EXPECT_EQ(b.GetActiveCommand(), nullptr) << "no copy left running after Exit";
    EXPECT_EQ(log.back(), "c.end");

    // started twice in one group under two ids, then destroyed: nothing refers to it
    ASSERT_TRUE(cmd->Run(1, 15, false, false));
    ASSERT_TRUE(cmd->Run(3, 15, false, false));
    delete cmd;
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(b.GetActiveCommand(), nullptr);
    LoggingCommand next(&log, "next");
    // An exclusive start aborts whatever the group still lists, so an entry left for either id of
    // the deleted command would be used here.
    ASSERT_TRUE(next.Run(1, 15, true, false)) << "aborts whatever still runs in the group";
    EXPECT_EQ(log.back(), "next.begin");
    EXPECT_EQ(b.GetActiveCommand(), &next);
    next.Exit(false);
    earlier.Exit(false);
}

TEST(LumenCommand, ViewsJoinAndLeave)
{
    Log log;
    auto* first = new Lumen; // group 0
    LoggingCommand cmd(&log, "c");
    ASSERT_TRUE(cmd.Run(1, 0, false, false));
    {
        Lumen late;
        EXPECT_EQ(late.GetActiveCommand(), &cmd) << "a new view takes the running command of group 0";
    }
    EXPECT_TRUE(cmd.IsRunning()) << "a view of the group remains";

    // log and cmd are declared before this view and so outlive it. That matters at the end of the
    // test, when cmd is still running and the last view of its group goes.
    Lumen groupView;
    groupView.GroupID(21);
    LoggingCommand grouped(&log, "g");
    ASSERT_TRUE(grouped.Run(1, 21, false, false));
    groupView.GroupID(0); // the last view of group 21 leaves it...
    {
        Lumen temp;
        temp.GroupID(21);
    } // ...and this one's destruction ends the group's commands
    EXPECT_FALSE(grouped.IsRunning());
    EXPECT_EQ(log.back(), "g.abort");
    delete first;
    EXPECT_TRUE(cmd.IsRunning()) << "groupView is still in group 0";
}

TEST(LumenCommand, LastViewGoneAbortsEveryCommand)
{
    // other tests leave no views behind
    ASSERT_EQ(Lumen::GetViewCount(), 0);
    Log log;
    // Created with new so that the last view can go while the command is still in scope to be
    // asked.
    auto* view = new Lumen;
    view->GroupID(30);
    LoggingCommand cmd(&log, "c");
    ASSERT_TRUE(cmd.Run(1, 30, false, false));
    delete view;
    EXPECT_FALSE(cmd.IsRunning());
    EXPECT_EQ(log, (Log{"c.begin", "c.abort"}));
}

TEST(LumenUserData, FirstValueStaysAndNamesAreCaseSensitive)
{
    Lumen view;
    view.AddUserData(L"Vista", 1);
    // A name already present keeps its value, and a name not found reads as 0, so a stored 0 would
    // look the same as none. Removing returns the old value and frees the name, which is why 4 is
    // accepted at the end.
    view.AddUserData(L"Vista", 2);
    view.AddUserData(L"vista", 3);
    EXPECT_EQ(view.GetUserData(L"Vista"), 1u);
    EXPECT_EQ(view.GetUserData(L"vista"), 3u);
    EXPECT_EQ(view.GetUserData(L"VISTA"), 0u);
    EXPECT_EQ(view.RemoveUserData(L"Vista"), 1u);
    EXPECT_EQ(view.GetUserData(L"Vista"), 0u);
    EXPECT_EQ(view.RemoveUserData(L"Vista"), 0u);
    view.AddUserData(L"Vista", 4);
    EXPECT_EQ(view.GetUserData(L"Vista"), 4u);
}
