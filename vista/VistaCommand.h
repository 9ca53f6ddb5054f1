#pragma once
// Commands supplied by plug-in modules.
//
// A module exports an entry function of type VistaCommandEntry:
//     extern "C" VistaCommand* MyCommand(Vista* app, const VistaCommandParam* param);
// and Vista::RunCommand(module, L"MyCommand", param) loads the module, calls the entry and
// runs the returned command on the application's views. The framework owns a returned
// command and destroys it after it has ended.

#include <QPoint>
#include <QtGlobal>

class Vista;
class VistaDocItem;
class VistaViewItem;
class VistaGeneralViewItem;
class Lumen;
class Easel;
class QEvent;
class QPainter;

// Parameters handed to an entry function; modules may derive their own.
class VistaCommandParam
{
public:
    virtual ~VistaCommandParam();
};

// The view an event of a command comes from.
struct VistaViewContext
{
    Vista* app = nullptr;
    VistaDocItem* docItem = nullptr;
    VistaViewItem* viewItem = nullptr;               // 3D views
    VistaGeneralViewItem* generalViewItem = nullptr; // 2D views
    Lumen* glView = nullptr;
    Easel* easel = nullptr;
};

class VistaCommand
{
public:
    virtual ~VistaCommand();

    virtual void OnBegin();
    virtual void OnEnd();
    virtual void OnAbort();

    // 3D views: the two OpenGL passes; both views: the 2D passes (A only on 2D views).
    virtual void OnDraw(const VistaViewContext& ctx);
    virtual void OnRenderScene(const VistaViewContext& ctx);
    virtual void OnPaintA(const VistaViewContext& ctx, QPainter& painter);
    virtual void OnPaintB(const VistaViewContext& ctx, QPainter& painter);
    // Non-zero = handled.
    virtual int onMessage(const VistaViewContext& ctx, QEvent* event, qintptr* result);

    virtual void onClick(const VistaViewContext& ctx, unsigned int flags, const QPoint& point);
    virtual void onMouseMove(const VistaViewContext& ctx, unsigned int flags, const QPoint& point);
    virtual void onLButtonDown(const VistaViewContext& ctx, unsigned int flags, const QPoint& point);
    virtual void onLButtonUp(const VistaViewContext& ctx, unsigned int flags, const QPoint& point);
    virtual void onRButtonDown(const VistaViewContext& ctx, unsigned int flags, const QPoint& point);
    virtual void onRButtonUp(const VistaViewContext& ctx, unsigned int flags, const QPoint& point);
    // Non-zero: the command has set the cursor; 0: the view's command cursor is shown.
    virtual int onSetCursor(const VistaViewContext& ctx);
};

extern "C" {
typedef VistaCommand* (*VistaCommandEntry)(Vista* app, const VistaCommandParam* param);
}
