#pragma once
// Interactive commands shared by the views of a group: the process-wide lists of views,
// running commands and ended commands waiting to be destroyed, and the commands' life cycle.
// One registry per kind of view, user-interface thread only.
//
// Traits tells the registry how to reach a view's and a command's state:
//     using View = ...;                              the view class
//     using Command = ...;                           the command class (virtual destructor)
//     static int Group(const View*);                 the view's group id
//     static Command*& Active(View*);                the view's active command
//     static void RefreshCursor(View*);              shows the cursor the view wants now
//     static ViewCommandState& State(Command*);      the command's record
//     static void Begin(Command*), End(Command*), Abort(Command*);

#include <algorithm>
#include <vector>

struct ViewCommandState
{
    int id = 0;
    int group = 0;
    bool autoDelete = false;
    bool running = false;
};

template <class Traits>
class ViewCommandRegistry
{
public:
    using View = typename Traits::View;
    using Command = typename Traits::Command;

    static std::vector<View*>& Views()
    {
        static std::vector<View*> views;
        return views;
    }

    // Most recently started first.
    static std::vector<Command*>& Running()
    {
        static std::vector<Command*> running;
        return running;
    }

    static std::vector<Command*>& DeleteQueue()
    {
        static std::vector<Command*> queue;
        return queue;
    }

    static bool GroupHasView(int group)
    {
        for (View* v : Views())
            if (Traits::Group(v) == group)
                return true;
        return false;
    }

    static Command* FirstRunning(int group)
    {
        for (Command* c : Running())
            if (Traits::State(c).group == group)
                return c;
        return nullptr;
    }

    // The running commands of group, most recently started first.
    static std::vector<Command*> GroupCommands(int group)
    {
        std::vector<Command*> list;
        for (Command* c : Running())
            if (Traits::State(c).group == group)
                list.push_back(c);
        return list;
    }

    static void SetActive(int group, Command* command)
    {
        for (View* v : Views())
            if (Traits::Group(v) == group)
                Traits::Active(v) = command;
    }

    static void ClearActive(Command* command)
    {
        for (View* v : Views())
            if (Traits::Active(v) == command)
                Traits::Active(v) = nullptr;
    }

    // Starts command for the views of group; false when no view has that group id.
    static bool Run(Command* command, int id, int group, bool exclusive, bool autoDelete)
    {
        if (!GroupHasView(group))
            return false;
        // A command runs in one group at a time: started again, it leaves where it runs first
        // (aborted, but it survives its own restart).
        if (Traits::State(command).running) {
            const int old = Traits::State(command).group;
            ClearActive(command);
            Abort(command, command);
            SetActive(old, FirstRunning(old));
        }
        const std::vector<Command*> list = Running();
        for (Command* c : list) {
            const ViewCommandState& s = Traits::State(c);
            if (s.group != group || (!exclusive && s.id != id) || !Contains(Running(), c))
                continue;
            Abort(c, command);
        }
        FlushDeleteQueue();
        ViewCommandState& s = Traits::State(command);
        s.id = id;
        s.group = group;
        s.autoDelete = autoDelete;
        s.running = true;
        Running().insert(Running().begin(), command);
        SetActive(group, command);
        Traits::Begin(command);
        return true;
    }

    // Ends a running command; an auto-delete command is destroyed before this returns.
    static void Exit(Command* command, bool abort)
    {
        ViewCommandState& s = Traits::State(command);
        if (!s.running)
            return;
        ClearActive(command);
        s.running = false;
        EraseAll(Running(), command);
        SetActive(s.group, FirstRunning(s.group));
        if (abort)
            Traits::Abort(command);
        else
            Traits::End(command);
        if (s.autoDelete) {
            DeleteQueue().push_back(command);
            FlushDeleteQueue(); // destroys the command
        }
        RefreshCursors();
    }

    // A command being destroyed leaves every view and list.
    static void Detach(Command* command)
    {
        ClearActive(command);
        EraseAll(Running(), command);
        EraseAll(DeleteQueue(), command);
    }

    // A new view: the first running command of its group becomes its active command.
    static void Register(View* view)
    {
        Views().push_back(view);
        Traits::Active(view) = FirstRunning(Traits::Group(view));
    }

    // A view going away; the commands of a group left without views are aborted.
    static void Unregister(View* view)
    {
        if (!EraseAll(Views(), view))
            return;
        const int group = Traits::Group(view);
        Traits::Active(view) = nullptr;
        if (Views().empty())
            AbortGroup(0, true);
        else if (!GroupHasView(group))
            AbortGroup(group, false);
    }

    // Aborts the running commands of group (of every group when all is set).
    static void AbortGroup(int group, bool all)
    {
        const std::vector<Command*> list = Running();
        for (Command* c : list) {
            if ((!all && Traits::State(c).group != group) || !Contains(Running(), c))
                continue;
            ClearActive(c);
            Abort(c, nullptr);
        }
        FlushDeleteQueue();
    }

    static void FlushDeleteQueue()
    {
        auto& queue = DeleteQueue();
        while (!queue.empty()) {
            Command* c = queue.front();
            queue.erase(queue.begin());
            delete c;
        }
    }

    static void RefreshCursors()
    {
        const std::vector<View*> views = Views();
        for (View* v : views)
            Traits::RefreshCursor(v);
    }

private:
    // Stops c; an auto-delete command other than keep is queued for destruction.
    static void Abort(Command* c, Command* keep)
    {
        Traits::Abort(c);
        Traits::State(c).running = false;
        EraseAll(Running(), c);
        if (Traits::State(c).autoDelete && c != keep && !Contains(DeleteQueue(), c))
            DeleteQueue().push_back(c);
    }

    template <class T>
    static bool Contains(const std::vector<T*>& list, const T* item)
    {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    template <class T>
    static bool EraseAll(std::vector<T*>& list, const T* item)
    {
        const auto end = std::remove(list.begin(), list.end(), item);
        const bool found = end != list.end();
        list.erase(end, list.end());
        return found;
    }
};
