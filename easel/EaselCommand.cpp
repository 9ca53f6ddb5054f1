#include "EaselPrivate.h"

#include <algorithm>

class EaselCommand_Data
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

std::vector<Easel*>& EaselRegistry::Views()
{
    static std::vector<Easel*> views;
    return views;
}

std::vector<EaselCommand*>& EaselRegistry::Running()
{
    static std::vector<EaselCommand*> running;
    return running;
}

std::vector<EaselCommand*>& EaselRegistry::DeleteQueue()
{
    static std::vector<EaselCommand*> queue;
    return queue;
}

bool EaselRegistry::GroupHasView(int group)
{
    for (Easel* v : Views())
        if (v->d->groupId == group)
            return true;
    return false;
}

EaselCommand* EaselRegistry::FirstRunning(int group)
{
    for (EaselCommand* c : Running())
        if (c->d->group == group)
            return c;
    return nullptr;
}

void EaselRegistry::SetActive(int group, EaselCommand* command)
{
    for (Easel* v : Views())
        if (v->d->groupId == group)
            v->d->activeCommand = command;
}

void EaselRegistry::ClearActive(EaselCommand* command)
{
    for (Easel* v : Views())
        if (v->d->activeCommand == command)
            v->d->activeCommand = nullptr;
}

void EaselRegistry::Abort(EaselCommand* c, EaselCommand* keep)
{
    c->OnAbort();
    c->d->running = false;
    Erase(Running(), c);
    if (c->d->autoDelete && c != keep)
        DeleteQueue().push_back(c);
}

void EaselRegistry::AbortGroup(int group, bool all)
{
    const std::vector<EaselCommand*> list = Running();
    for (EaselCommand* c : list) {
        if (!all && c->d->group != group)
            continue;
        if (std::find(Running().begin(), Running().end(), c) == Running().end())
            continue;
        ClearActive(c);
        Abort(c, nullptr);
    }
    FlushDeleteQueue();
}

void EaselRegistry::FlushDeleteQueue()
{
    auto& queue = DeleteQueue();
    while (!queue.empty()) {
        EaselCommand* c = queue.front();
        queue.erase(queue.begin());
        delete c;
    }
}

void EaselRegistry::RefreshCursors()
{
    const std::vector<Easel*> views = Views();
    for (Easel* v : views)
        v->d->UpdateCursor();
}

void EaselRegistry::Register(Easel* view)
{
    Views().push_back(view);
    view->d->activeCommand = FirstRunning(view->d->groupId);
}

void EaselRegistry::Unregister(Easel* view)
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

// ---- EaselCommand ----

EaselCommand::EaselCommand() : d(new EaselCommand_Data) {}

EaselCommand::~EaselCommand()
{
    EaselRegistry::ClearActive(this);
    Erase(EaselRegistry::Running(), this);
    Erase(EaselRegistry::DeleteQueue(), this);
    delete d;
}

bool EaselCommand::Run(int id, int group, bool exclusive, bool autoDelete)
{
    if (!EaselRegistry::GroupHasView(group))
        return false;
    const std::vector<EaselCommand*> list = EaselRegistry::Running();
    for (EaselCommand* c : list) {
        if (c->d->group != group || (!exclusive && c->d->id != id))
            continue;
        auto& running = EaselRegistry::Running();
        if (std::find(running.begin(), running.end(), c) == running.end())
            continue;
        // A command started again is aborted first but must survive its own restart.
        EaselRegistry::Abort(c, this);
    }
    EaselRegistry::FlushDeleteQueue();
    d->id = id;
    d->group = group;
    d->autoDelete = autoDelete;
    d->running = true;
    auto& running = EaselRegistry::Running();
    running.insert(running.begin(), this);
    EaselRegistry::SetActive(group, this);
    OnBegin();
    return true;
}

void EaselCommand::Exit(bool abort)
{
    if (!d->running)
        return;
    EaselRegistry::ClearActive(this);
    d->running = false;
    Erase(EaselRegistry::Running(), this);
    EaselRegistry::SetActive(d->group, EaselRegistry::FirstRunning(d->group));
    if (abort)
        OnAbort();
    else
        OnEnd();
    if (d->autoDelete) {
        EaselRegistry::DeleteQueue().push_back(this);
        EaselRegistry::FlushDeleteQueue(); // destroys this command
    }
    EaselRegistry::RefreshCursors();
}

int EaselCommand::CommandID() const { return d->id; }
int EaselCommand::GroupID() const { return d->group; }
bool EaselCommand::IsAutoDelete() const { return d->autoDelete; }
bool EaselCommand::IsRunning() const { return d->running; }

void EaselCommand::OnBegin() {}
void EaselCommand::OnEnd() {}
void EaselCommand::OnAbort() {}
void EaselCommand::onClick(Easel*, unsigned int, const QPoint&) {}
void EaselCommand::onMouseMove(Easel*, unsigned int, const QPoint&) {}
void EaselCommand::onLButtonDown(Easel*, unsigned int, const QPoint&) {}
void EaselCommand::onLButtonUp(Easel*, unsigned int, const QPoint&) {}
void EaselCommand::onRButtonDown(Easel*, unsigned int, const QPoint&) {}
void EaselCommand::onRButtonUp(Easel*, unsigned int, const QPoint&) {}

int EaselCommand::onMessage(Easel*, QEvent*, qintptr*) { return 0; }
void EaselCommand::OnPaintA(Easel*, QPainter&) {}
void EaselCommand::OnPaintB(Easel*, QPainter&) {}
int EaselCommand::onSetCursor(Easel*) { return 0; }
