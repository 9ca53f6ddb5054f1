#pragma once
// Event interfaces through which a 3D view hands its repaints and mouse input to its owner.

#include <QPoint>
#include <QtGlobal>

class Lumen;
class QEvent;
class QPainter;

// Mouse-key flags passed to every mouse handler.
enum LumenMouseFlags : unsigned int
{
    LumenMK_LBUTTON = 0x1,
    LumenMK_RBUTTON = 0x2,
    LumenMK_SHIFT = 0x4,
    LumenMK_CONTROL = 0x8,
};

// Drawing passes of a repaint; every operation does nothing by default.
class LumenDrawEvent
{
public:
    virtual ~LumenDrawEvent();
    // First OpenGL pass of a repaint.
    virtual void OnDraw(Lumen* view);
    // Second OpenGL pass.
    virtual void OnRenderScene(Lumen* view);
    // Offered every event before the view handles it; non-zero = handled.
    virtual int onMessage(Lumen* view, QEvent* event, qintptr* result);
    // 2D pass on the finished image.
    virtual void OnPaintB(Lumen* view, QPainter& painter);
};

// Mouse input of a view; points are window points unless named otherwise.
class LumenMouseEvent
{
public:
    virtual ~LumenMouseEvent();
    virtual void onLButtonDown(unsigned int flags, QPoint point);
    virtual void onMouseMove(unsigned int flags, QPoint point);
    virtual void onLButtonUp(unsigned int flags, QPoint point);
    // screenPoint is in screen coordinates; true = handled (no default zoom).
    virtual bool onMouseWheel(unsigned int flags, short delta, QPoint screenPoint);
    virtual void onLButtonDblClk(unsigned int flags, QPoint point);
    virtual void onRButtonDown(unsigned int flags, QPoint point);
    virtual void onRButtonUp(unsigned int flags, QPoint point);
};
