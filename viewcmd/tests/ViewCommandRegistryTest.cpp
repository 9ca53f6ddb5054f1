// The registry template on the smallest view and command types it can serve.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewCommandRegistry.h"

namespace {

using Log = std::vector<std::string>;

struct FakeCommand;

struct FakeView
{
    int group = 0;
    // Traits::Active hands this slot out by reference, so the registry can write the view's
    // current command straight into it.
    FakeCommand* active = nullptr;
    int cursorRefreshes = 0;
};

// The destructor is only declared here because its body needs Registry, which can be named once
// Traits is complete.
struct FakeCommand
{
    FakeCommand(Log* log, std::string name) : log(log), name(std::move(name)) {}
    virtual ~FakeCommand();
    // Borrowed: the log must outlive the command, whose destructor still writes to it. The tests
    // therefore declare the log first.
    Log* log;
    std::string name;
    ViewCommandState state;
};

struct Traits
{
    using View = FakeView;
    using Command = FakeCommand;
    static int Group(const FakeView* v) { return v->group; }
    static FakeCommand*& Active(FakeView* v) { return v->active; }
    static void RefreshCursor(FakeView* v) { ++v->cursorRefreshes; }
    static ViewCommandState& State(FakeCommand* c) { return c->state; }
    static void Begin(FakeCommand* c) { c->log->push_back(c->name + ".begin"); }
    static void End(FakeCommand* c) { c->log->push_back(c->name + ".end"); }
    static void Abort(FakeCommand* c) { c->log->push_back(c->name + ".abort"); }
};

using Registry = ViewCommandRegistry<Traits>;

FakeCommand::~FakeCommand()
{
    log->push_back(name + ".destroyed");
    Registry::Detach(this);
}

// Registers a view for the life of the object.
struct ScopedView : FakeView
{
    // Registration happens while group is still 0, and the real number is set afterwards. The
    // tests find the view under that later number, so the group has to be read when a command
    // runs.
    explicit ScopedView(int g)
    {
        Registry::Register(this);
        group = g;
    }
    ~ScopedView() { Registry::Unregister(this); }
};

} // namespace

TEST(ViewCommandRegistry, LifeCycleAcrossGroups)
{
    Log log;
    ScopedView a(1), b(2);
    FakeCommand first(&log, "first");
    auto* moving = new FakeCommand(&log, "moving");
    // The failed run leaves no log entry and does not delete the command, although its last
    // argument is true; the same pointer is used again below.
    EXPECT_FALSE(Registry::Run(moving, 1, 3, false, true)) << "no view in group 3";
    ASSERT_TRUE(Registry::Run(&first, 1, 1, false, false));
    ASSERT_TRUE(Registry::Run(moving, 2, 1, false, true));
    EXPECT_EQ(a.active, moving);
    // Newest first: the command started last heads the list and is the view's active one.
    EXPECT_EQ(Registry::GroupCommands(1), (std::vector<FakeCommand*>{moving, &first}));

    // the same command started in group 2 leaves group 1, and survives its restart
    ASSERT_TRUE(Registry::Run(moving, 2, 2, false, true));
    EXPECT_EQ(a.active, &first);
    EXPECT_EQ(b.active, moving);
    EXPECT_EQ(Registry::Running(), (std::vector<FakeCommand*>{moving, &first}));
    // The restart logs an abort and a second begin with no "moving.destroyed" between them, so
    // moving to another group must not trigger the auto-delete.
    EXPECT_EQ(log, (Log{"first.begin", "moving.begin", "moving.abort", "moving.begin"}));

    log.clear();
    Registry::Exit(moving, false); // auto-delete: gone before Exit returns
    EXPECT_EQ(log, (Log{"moving.end", "moving.destroyed"}));
    EXPECT_EQ(b.active, nullptr);
    EXPECT_EQ(Registry::Running(), (std::vector<FakeCommand*>{&first}));
    EXPECT_GT(a.cursorRefreshes, 0);
    EXPECT_GT(b.cursorRefreshes, 0);

    log.clear();
    // With true the command logs an abort instead of an end. It was run without auto-delete, as it
    // lives on the stack.
    Registry::Exit(&first, true);
    EXPECT_EQ(log, (Log{"first.abort"}));
    EXPECT_TRUE(Registry::Running().empty());
}

TEST(ViewCommandRegistry, LastViewOfAGroupAbortsItsCommands)
{
    Log log;
    ScopedView keep(5);
    FakeCommand stays(&log, "stays");
    auto* owned = new FakeCommand(&log, "owned");
    {
        ScopedView only(6);
        ASSERT_TRUE(Registry::Run(&stays, 1, 5, false, false));
        ASSERT_TRUE(Registry::Run(owned, 1, 6, false, true));
    }
    // Leaving the inner scope unregisters the last view of group 6, which aborts and deletes its
    // command, while group 5 keeps running.
    EXPECT_EQ(log, (Log{"stays.begin", "owned.begin", "owned.abort", "owned.destroyed"}));
    EXPECT_TRUE(stays.state.running);
    Registry::Exit(&stays, false);
}
