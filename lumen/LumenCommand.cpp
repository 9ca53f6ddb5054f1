#include "LumenPrivate.h"

#include <QWidget>

#include <algorithm>

class LumenCommand_Data
{
public:
    int id = 0;
    int group = 0;
    bool autoDelete = false;
    bool running = false;
};

namespace {

template <class T>
bool Erase(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

// ---- registries ----

std::vector<Lumen*>& LumenRegistry::Views()
{
    static std::vector<Lumen*> views;
    return views;
}

std::vector<LumenCommand*>& LumenRegistry::Running()
{
    static std::vector<LumenCommand*> running;
    return running;
}

std::vector<LumenCommand*>& LumenRegistry::DeleteQueue()
{
    static std::vector<LumenCommand*> queue;
    return queue;
}

bool LumenRegistry::GroupHasView(int group)
{
    for (Lumen* v : Views())
        if (v->d->groupId == group)
            return true;
    return false;
}

LumenCommand* LumenRegistry::FirstRunning(int group)
{
    for (LumenCommand* c : Running())
        if (c->d->group == group)
            return c;
    return nullptr;
}

void LumenRegistry::SetActive(int group, LumenCommand* command)
{
    for (Lumen* v : Views())
        if (v->d->groupId == group)
            v->d->activeCommand = command;
}

void LumenRegistry::ClearActive(LumenCommand* command)
{
    for (Lumen* v : Views())
        if (v->d->activeCommand == command)
            v->d->activeCommand = nullptr;
}

void LumenRegistry::Abort(LumenCommand* c, LumenCommand* keep)
{
    c->GLAbort();
    c->d->running = false;
    Erase(Running(), c);
    if (c->d->autoDelete && c != keep)
        DeleteQueue().push_back(c);
}

void LumenRegistry::AbortGroup(int group, bool all)
{
    const std::vector<LumenCommand*> list = Running();
    for (LumenCommand* c : list) {
        if (!all && c->d->group != group)
            continue;
        if (std::find(Running().begin(), Running().end(), c) == Running().end())
            continue;
        ClearActive(c);
        Abort(c, nullptr);
    }
    FlushDeleteQueue();
}

void LumenRegistry::FlushDeleteQueue()
{
    auto& queue = DeleteQueue();
    while (!queue.empty()) {
        LumenCommand* c = queue.front();
        queue.erase(queue.begin());
        delete c;
    }
}

void LumenRegistry::RefreshCursors()
{
    const std::vector<Lumen*> views = Views();
    for (Lumen* v : views)
        v->d->UpdateCursor();
}

void LumenRegistry::Register(Lumen* view)
{
    Views().push_back(view);
    view->d->activeCommand = FirstRunning(view->d->groupId);
}

void LumenRegistry::Unregister(Lumen* view)
{
    if (!Erase(Views(), view))
        return;
    const int group = view->d->groupId;
    view->d->activeCommand = nullptr;
    if (Views().empty())
        AbortGroup(0, true);
    else if (!GroupHasView(group))
        AbortGroup(group, false);
}

// ---- LumenCommand ----

LumenCommand::LumenCommand() : d(new LumenCommand_Data) {}

LumenCommand::~LumenCommand()
{
    LumenRegistry::ClearActive(this);
    Erase(LumenRegistry::Running(), this);
    Erase(LumenRegistry::DeleteQueue(), this);
    delete d;
}

bool LumenCommand::Run(int id, int group, bool exclusive, bool autoDelete)
{
    if (!LumenRegistry::GroupHasView(group))
        return false;
    const std::vector<LumenCommand*> list = LumenRegistry::Running();
    for (LumenCommand* c : list) {
        if (c->d->group != group || (!exclusive && c->d->id != id))
            continue;
        auto& running = LumenRegistry::Running();
        if (std::find(running.begin(), running.end(), c) == running.end())
            continue;
        // A command started again is aborted first but must survive its own restart.
        LumenRegistry::Abort(c, this);
    }
    LumenRegistry::FlushDeleteQueue();
    d->id = id;
    d->group = group;
    d->autoDelete = autoDelete;
    d->running = true;
    auto& running = LumenRegistry::Running();
    running.insert(running.begin(), this);
    LumenRegistry::SetActive(group, this);
    GLBegin();
    return true;
}

void LumenCommand::Exit(bool abort)
{
    if (!d->running)
        return;
    LumenRegistry::ClearActive(this);
    d->running = false;
    Erase(LumenRegistry::Running(), this);
    LumenRegistry::SetActive(d->group, LumenRegistry::FirstRunning(d->group));
    if (abort)
        GLAbort();
    else
        GLEnd();
    if (d->autoDelete) {
        LumenRegistry::DeleteQueue().push_back(this);
        LumenRegistry::FlushDeleteQueue(); // destroys this command
    }
    LumenRegistry::RefreshCursors();
}

int LumenCommand::CommandID() const { return d->id; }
int LumenCommand::GroupID() const { return d->group; }
bool LumenCommand::IsAutoDelete() const { return d->autoDelete; }
bool LumenCommand::IsRunning() const { return d->running; }

void LumenCommand::GLBegin() {}
void LumenCommand::GLEnd() {}
void LumenCommand::GLAbort() {}
void LumenCommand::onClick(Lumen*, unsigned int, const QPoint&) {}
void LumenCommand::onMouseMove(Lumen*, unsigned int, const QPoint&) {}
void LumenCommand::onLButtonDown(Lumen*, unsigned int, const QPoint&) {}
void LumenCommand::onLButtonUp(Lumen*, unsigned int, const QPoint&) {}
void LumenCommand::onRButtonDown(Lumen*, unsigned int, const QPoint&) {}
void LumenCommand::onRButtonUp(Lumen*, unsigned int, const QPoint&) {}

int LumenCommand::onSetCursor(Lumen* view)
{
    if (view && view->PaneWnd())
        view->PaneWnd()->setCursor(Lumen::LoadCursor(Lumen::CursorCross));
    return 1;
}
