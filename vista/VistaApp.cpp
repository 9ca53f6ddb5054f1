/*
 * Loads plug-in modules, runs the commands they supply and tracks the documents and active views
 * those commands work on. RunCommand and RunSubCommand both go through Vista_Data::Run, which
 * finds the entry function, wraps the command it returns in a ViewCommand and starts that on the
 * active 3D and 2D views. One slot holds the main command and another the sub command, and
 * OnCommandFinal empties a slot when its command finishes. Documents are listed but not owned.
 */
#include "VistaPrivate.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QWheelEvent>
#include <QWidget>

#include <dlfcn.h>

#include <algorithm>

namespace {

Vista* g_app = nullptr;

template <class T>
bool Contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

// ---- modules and commands ----

void* Vista_Data::LoadModule(const wchar_t* name)
{
    // An empty name would hand back the program itself.
    if (!name || !*name)
        return nullptr;
    // Handles are cached under the exact name given. A failed load is not cached, so a later call
    // tries it again.
    const std::wstring key(name);
    auto it = modules.find(key);
    if (it != modules.end())
        return it->second;
    const QByteArray path = QFile::encodeName(QString::fromStdWString(key));
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle)
        modules.emplace(key, handle);
    return handle;
}

void Vista_Data::Forget(ViewCommand* c)
{
    if (command == c)
        command = nullptr;
    if (subCommand == c)
        subCommand = nullptr;
}

VistaCommand* Vista_Data::Run(Vista* app, const wchar_t* module, const wchar_t* entry,
                              const VistaCommandParam* param, bool sub)
{
    if (sub && !command)
        return nullptr;
    if (!sub) {
        if (subCommand)
            subCommand->End(false);
        else if (command)
            command->End(false);
    } else if (subCommand) {
        subCommand->End(false);
    }

    // An earlier command may have been ended by now; a missing module or entry returns null and
    // does not bring it back.
    void* handle = LoadModule(module);
    if (!handle || !entry)
        return nullptr;
    const QByteArray name = QString::fromStdWString(entry).toLocal8Bit();
    auto fn = reinterpret_cast<VistaCommandEntry>(dlsym(handle, name.constData()));
    if (!fn)
        return nullptr;
    VistaCommand* cmd = fn(app, param);
    if (!cmd)
        return nullptr;

    // The adapter owns cmd from here on. It goes into its slot before it starts, so that code
    // called during the start finds it through GetCommand or can end it with ExitCommand.
    auto* adapter = new ViewCommand(app, cmd, sub);
    ViewCommand*& slot = sub ? subCommand : command;
    slot = adapter;
    const int id = sub ? 1 : 0;
    VistaViewItem* viewItem = docs.empty() ? nullptr : app->GetActiveViewItem();
    VistaGeneralViewItem* generalItem = docs.empty() ? nullptr : app->GetActiveGeneralViewItem();
    // Without a view to run on the command stays stored, not started, until it is ended
    // (ExitCommand, the next command, the application's end), which destroys it.
    if (viewItem) {
        // Once a run has been tried the adapter may be destroyed, so the result is read from the
        // slot and the adapter is compared by address before it is used again.
        if (!adapter->LumenCommand::Run(id, Vista::ViewGroupID, false, true))
            return slot ? slot->Command() : nullptr;
        // The command may have ended itself while starting.
        if (slot != adapter)
            return slot ? slot->Command() : nullptr;
    }
    // The last argument is true for just one of the two runs: Lumen's when there is a 3D view,
    // Easel's when there is only a 2D one. This matches End, where Easel's exit destroys the
    // adapter only in the second case.
    if (generalItem)
        adapter->EaselCommand::Run(id, Vista::ViewGroupID, false, !viewItem);
    return slot ? slot->Command() : nullptr;
}

// ---- Vista ----

Vista::Vista() : d(new Vista_Data) { g_app = this; }

Vista::~Vista()
{
    // Commands come from the modules; end them before the modules go.
    if (d->subCommand)
        d->subCommand->End(true);
    if (d->command)
        d->command->End(true);
    // Cleared only if no newer Vista has taken the place. Documents and views destroyed later
    // compare their application with this pointer and then leave the dead one alone.
    if (g_app == this)
        g_app = nullptr;
    for (auto& m : d->modules)
        dlclose(m.second);
    delete d;
}

Vista* Vista::GetApp() { return g_app; }

int Vista::PreTranslateMessage(QObject*, QEvent* event)
{
    // sendEvent passes the copy through the application's event filters, which lead back here. The
    // flag makes that second pass return 0, so the copy reaches its target instead of being sent
    // again without end.
    static bool redirecting = false;
    if (!event || event->type() != QEvent::Wheel || redirecting)
        return 0;
    const QPoint global = QCursor::pos();
    QWidget* target = QApplication::widgetAt(global);
    // The wheel belongs to the window under the cursor; over none it goes nowhere.
    if (!target)
        return 1;
    auto* wheel = static_cast<QWheelEvent*>(event);
    // The copy carries the position in the target's own coordinates: with the target's corner at
    // (100, 50) on screen and the cursor at (130, 90), it gets (30, 40).
    QWheelEvent copy(target->mapFromGlobal(QPointF(global)), QPointF(global), wheel->pixelDelta(),
                     wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                     wheel->inverted(), wheel->source());
    redirecting = true;
    QCoreApplication::sendEvent(target, &copy);
    redirecting = false;
    return 1;
}

int Vista::OnWndMsg(QEvent* event, qintptr*)
{
    if (event && event->type() == QEvent::Close) {
        if (d->subCommand)
            d->subCommand->End(false);
        if (d->command)
            d->command->End(false);
    }
    return 0;
}

void Vista::OnBeginCommand(VistaCommand*, bool) {}
void Vista::OnEndCommand(VistaCommand*, bool) {}

int Vista::GetDocCount() const { return int(d->docs.size()); }

VistaDocItem* Vista::GetDocItem(int index) const
{
    return index >= 0 && index < int(d->docs.size()) ? d->docs[size_t(index)] : nullptr;
}

void Vista::AddDocItem(VistaDocItem* doc)
{
    if (doc)
        d->docs.push_back(doc);
}

// The document must still be whole, since its view lists are read after it leaves the list; its
// destructor therefore calls this before freeing them.
void Vista::RemoveDocItem(VistaDocItem* doc)
{
    auto it = std::find(d->docs.begin(), d->docs.end(), doc);
    if (it == d->docs.end())
        return;
    d->docs.erase(it);
    for (int i = 0; i < doc->GetViewCount(); ++i)
        if (doc->GetViewItem(i) == d->activeView)
            d->activeView = nullptr;
    for (int i = 0; i < doc->GetGeneralViewCount(); ++i)
        if (doc->GetGeneralViewItem(i) == d->activeGeneralView)
            d->activeGeneralView = nullptr;
}

// Falls back to the first document's first view without making it active. If that document has no
// 3D view the result is null, even when later ones have some.
VistaViewItem* Vista::GetActiveViewItem() const
{
    if (d->docs.empty())
        return nullptr;
    if (d->activeView)
        return d->activeView;
    return d->docs.front()->GetViewItem(0);
}

VistaGeneralViewItem* Vista::GetActiveGeneralViewItem() const
{
    if (d->docs.empty())
        return nullptr;
    if (d->activeGeneralView)
        return d->activeGeneralView;
    return d->docs.front()->GetGeneralViewItem(0);
}

void Vista::OnActivateView(int activate, QWidget* activated, QWidget* deactivated)
{
    if (!activate) {
        // Only the active view's own widget can clear it, so a deactivation that arrives after
        // another view took over changes nothing.
        if (d->activeView && d->activeView->GetMFCView() == deactivated) {
            d->activeView->UpdateView();
            d->activeView = nullptr;
        }
        return;
    }
    if (d->activeView && d->activeView->GetMFCView() == activated)
        return;
    for (VistaDocItem* doc : d->docs)
        for (int i = 0; i < doc->GetViewCount(); ++i) {
            VistaViewItem* item = doc->GetViewItem(i);
            if (item->GetMFCView() != activated)
                continue;
            if (d->activeView)
                d->activeView->UpdateView();
            d->activeView = item;
            item->UpdateView();
            return;
        }
}

// Works like OnActivateView on a separate active item, so a 3D and a 2D view can be active
// together, and refreshes with InvalidateView.
void Vista::OnActivateGeneralView(int activate, QWidget* activated, QWidget* deactivated)
{
    if (!activate) {
        if (d->activeGeneralView && d->activeGeneralView->GetMFCView() == deactivated) {
            d->activeGeneralView->InvalidateView();
            d->activeGeneralView = nullptr;
        }
        return;
    }
    if (d->activeGeneralView && d->activeGeneralView->GetMFCView() == activated)
        return;
    for (VistaDocItem* doc : d->docs)
        for (int i = 0; i < doc->GetGeneralViewCount(); ++i) {
            VistaGeneralViewItem* item = doc->GetGeneralViewItem(i);
            if (item->GetMFCView() != activated)
                continue;
            if (d->activeGeneralView)
                d->activeGeneralView->InvalidateView();
            d->activeGeneralView = item;
            item->InvalidateView();
            return;
        }
}

VistaCommand* Vista::RunCommand(const wchar_t* module, const wchar_t* entry, const VistaCommandParam* param)
{
    return d->Run(this, module, entry, param, false);
}

VistaCommand* Vista::RunSubCommand(const wchar_t* module, const wchar_t* entry,
                                   const VistaCommandParam* param)
{
    return d->Run(this, module, entry, param, true);
}

VistaCommand* Vista::GetCommand() const { return d->command ? d->command->Command() : nullptr; }
VistaCommand* Vista::GetSubCommand() const { return d->subCommand ? d->subCommand->Command() : nullptr; }

void Vista::ExitCommand()
{
    if (d->subCommand)
        d->subCommand->End(false);
    else if (d->command)
        d->command->End(false);
}

void Vista::OnCommandFinal(VistaCommand* command, bool sub)
{
    ViewCommand*& slot = sub ? d->subCommand : d->command;
    if (slot && slot->Command() == command)
        slot = nullptr;
}

int Vista::GetModuleCount() const { return int(d->modules.size()); }

// Called from the view items' destructors, each passing itself and null for the other kind.
void Vista_Data::ForgetActive(Vista* app, const VistaViewItem* view, const VistaGeneralViewItem* general)
{
    // an application that is gone has nothing to forget
    if (!app || app != Vista::GetApp())
        return;
    if (view && app->d->activeView == view)
        app->d->activeView = nullptr;
    if (general && app->d->activeGeneralView == general)
        app->d->activeGeneralView = nullptr;
}
