/*
 * Carries events from Lumen and Easel views to a plug-in command, which sees one interface for
 * both. VistaCommand supplies defaults that do nothing, and ViewCommand is the adapter the two
 * view libraries call; it builds a VistaViewContext for an event and passes it on. Since one
 * adapter can run on 3D and 2D views at once, begin and end may be reported by both sides, and the
 * begun_ and ended_ flags let each through once.
 */
#include "VistaPrivate.h"

VistaCommandParam::~VistaCommandParam() = default;

VistaCommand::~VistaCommand() = default;
void VistaCommand::OnBegin() {}
void VistaCommand::OnEnd() {}
void VistaCommand::OnAbort() {}
void VistaCommand::OnDraw(const VistaViewContext&) {}
void VistaCommand::OnRenderScene(const VistaViewContext&) {}
void VistaCommand::OnPaintA(const VistaViewContext&, QPainter&) {}
void VistaCommand::OnPaintB(const VistaViewContext&, QPainter&) {}
int VistaCommand::onMessage(const VistaViewContext&, QEvent*, qintptr*) { return 0; }
void VistaCommand::onClick(const VistaViewContext&, unsigned int, const QPoint&) {}
void VistaCommand::onMouseMove(const VistaViewContext&, unsigned int, const QPoint&) {}
void VistaCommand::onLButtonDown(const VistaViewContext&, unsigned int, const QPoint&) {}
void VistaCommand::onLButtonUp(const VistaViewContext&, unsigned int, const QPoint&) {}
void VistaCommand::onRButtonDown(const VistaViewContext&, unsigned int, const QPoint&) {}
void VistaCommand::onRButtonUp(const VistaViewContext&, unsigned int, const QPoint&) {}
int VistaCommand::onSetCursor(const VistaViewContext&) { return 0; }

// ---- adapter ----

ViewCommand::ViewCommand(Vista* app, VistaCommand* command, bool sub)
    : app_(app), command_(command), sub_(sub)
{}

// Runs the command's virtual destructor, whose code lies in the plug-in module, so the module must
// still be loaded.
ViewCommand::~ViewCommand() { delete command_; }

void ViewCommand::End(bool abort)
{
    // Kept in a local because Easel's exit can destroy this adapter, after which no member may be
    // read.
    const bool onLumen = LumenCommand::IsRunning();
    if (!onLumen && !EaselCommand::IsRunning()) {
        // Never started (no view to run on): forgotten and destroyed, with no end to report.
        if (!begun_) {
            // The slot is cleared before the delete, since OnCommandFinal still calls the adapter
            // held in it to compare commands.
            app_->OnCommandFinal(command_, sub_);
            delete this;
        }
        return;
    }
    if (EaselCommand::IsRunning()) {
        EaselCommand::Exit(abort); // destroys this adapter when it runs on 2D views only
        if (!onLumen)
            return;
    }
    if (onLumen)
        LumenCommand::Exit(abort);
}

void ViewCommand::Begin()
{
    if (begun_)
        return;
    // Set before the callbacks, so a begin reported by the other view library, or from inside
    // them, is not passed on twice.
    begun_ = true;
    app_->OnBeginCommand(command_, sub_);
    command_->OnBegin();
}

// The first report decides between OnAbort and OnEnd; a second one from the other view library is
// dropped.
void ViewCommand::Finish(bool abort)
{
    if (ended_)
        return;
    ended_ = true;
    if (abort)
        command_->OnAbort();
    else
        command_->OnEnd();
    for (int i = 0; i < app_->GetDocCount(); ++i)
        app_->GetDocItem(i)->UpdateAllViews();
    // The slot is emptied before the application's hook runs, so GetCommand no longer returns this
    // command there, though the object still exists.
    app_->OnCommandFinal(command_, sub_);
    app_->OnEndCommand(command_, sub_);
}

VistaViewContext ViewCommand::Context(Lumen* view) const
{
    VistaViewContext ctx;
    ctx.app = app_;
    ctx.glView = view;
    if (view) {
        // VistaViewItem::OnCreate stored its this pointer under the same key as a number, so the
        // cast must name that exact type. docItem stays null while the view item has no document.
        ctx.viewItem = reinterpret_cast<VistaViewItem*>(view->GetUserData(L"Vista"));
        if (ctx.viewItem)
            ctx.docItem = ctx.viewItem->GetDocItem();
    }
    return ctx;
}

// Fills easel and generalViewItem and leaves glView and viewItem null, so a command can tell a 2D
// event from a 3D one.
VistaViewContext ViewCommand::Context(Easel* view) const
{
    VistaViewContext ctx;
    ctx.app = app_;
    ctx.easel = view;
    if (view) {
        ctx.generalViewItem = reinterpret_cast<VistaGeneralViewItem*>(view->GetUserData(L"Vista"));
        if (ctx.generalViewItem)
            ctx.docItem = ctx.generalViewItem->GetDocItem();
    }
    return ctx;
}

// Lumen reports through the GL names and Easel through the plain ones further down; both end in
// Begin and Finish.
void ViewCommand::GLBegin() { Begin(); }
void ViewCommand::GLEnd() { Finish(false); }
void ViewCommand::GLAbort() { Finish(true); }
void ViewCommand::OnDraw(Lumen* view) { command_->OnDraw(Context(view)); }
void ViewCommand::OnRenderScene(Lumen* view) { command_->OnRenderScene(Context(view)); }

int ViewCommand::onMessage(Lumen* view, QEvent* event, qintptr* result)
{
    return command_->onMessage(Context(view), event, result);
}

void ViewCommand::OnPaintB(Lumen* view, QPainter& painter) { command_->OnPaintB(Context(view), painter); }

void ViewCommand::onClick(Lumen* view, unsigned int flags, const QPoint& point)
{
    command_->onClick(Context(view), flags, point);
}

void ViewCommand::onMouseMove(Lumen* view, unsigned int flags, const QPoint& point)
{
    command_->onMouseMove(Context(view), flags, point);
}

void ViewCommand::onLButtonDown(Lumen* view, unsigned int flags, const QPoint& point)
{
    command_->onLButtonDown(Context(view), flags, point);
}

void ViewCommand::onLButtonUp(Lumen* view, unsigned int flags, const QPoint& point)
{
    command_->onLButtonUp(Context(view), flags, point);
}

void ViewCommand::onRButtonDown(Lumen* view, unsigned int flags, const QPoint& point)
{
    command_->onRButtonDown(Context(view), flags, point);
}

void ViewCommand::onRButtonUp(Lumen* view, unsigned int flags, const QPoint& point)
{
    command_->onRButtonUp(Context(view), flags, point);
}

// A non-zero answer from the command wins; otherwise Lumen's own cursor handling decides.
int ViewCommand::onSetCursor(Lumen* view)
{
    if (const int r = command_->onSetCursor(Context(view)))
        return r;
    return LumenCommand::onSetCursor(view);
}

void ViewCommand::OnBegin() { Begin(); }
void ViewCommand::OnEnd() { Finish(false); }
void ViewCommand::OnAbort() { Finish(true); }

int ViewCommand::onMessage(Easel* view, QEvent* event, qintptr* result)
{
    return command_->onMessage(Context(view), event, result);
}

void ViewCommand::OnPaintA(Easel* view, QPainter& painter) { command_->OnPaintA(Context(view), painter); }
void ViewCommand::OnPaintB(Easel* view, QPainter& painter) { command_->OnPaintB(Context(view), painter); }

void ViewCommand::onClick(Easel* view, unsigned int flags, const QPoint& point)
{
    command_->onClick(Context(view), flags, point);
}

void ViewCommand::onMouseMove(Easel* view, unsigned int flags, const QPoint& point)
{
    command_->onMouseMove(Context(view), flags, point);
}

void ViewCommand::onLButtonDown(Easel* view, unsigned int flags, const QPoint& point)
{
    command_->onLButtonDown(Context(view), flags, point);
}

void ViewCommand::onLButtonUp(Easel* view, unsigned int flags, const QPoint& point)
{
    command_->onLButtonUp(Context(view), flags, point);
}

void ViewCommand::onRButtonDown(Easel* view, unsigned int flags, const QPoint& point)
{
    command_->onRButtonDown(Context(view), flags, point);
}

void ViewCommand::onRButtonUp(Easel* view, unsigned int flags, const QPoint& point)
{
    command_->onRButtonUp(Context(view), flags, point);
}

// Unlike the 3D overload, this returns the command's answer unchanged and does not call the base
// class.
int ViewCommand::onSetCursor(Easel* view) { return command_->onSetCursor(Context(view)); }
