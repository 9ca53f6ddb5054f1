#pragma once
// Event interfaces of the 2D view.

#include <QPoint>
#include <QtGlobal>

class Easel;
class QEvent;
class QPainter;

// Message hook; non-zero = handled.
class EaselEvent
{
public:
    virtual ~EaselEvent();
    virtual int onMessage(Easel* view, QEvent* event, qintptr* result);
};

// Two paint passes: A draws the content (kept as the view's image), B draws over it.
// The painter is in window pixels; Easel::PageTransform() turns it to page units.
class EaselPaintEvent : public EaselEvent
{
public:
    virtual void OnPaintA(Easel* view, QPainter& painter);
    virtual void OnPaintB(Easel* view, QPainter& painter);
};

// Input of the view while no command runs on it. Flags are the mouse-key flags (left 0x1,
// right 0x2, Shift 0x4, Control 0x8); points are window points, the wheel's a screen point.
// A pen on a tablet and a single finger arrive as the left button (Easel::GetPointerType and
// GetPressure tell them apart during the call). All default to nothing.
class EaselMouseEvent
{
public:
    virtual ~EaselMouseEvent();
    virtual void onLButtonDown(unsigned int flags, QPoint point);
    virtual void onMouseMove(unsigned int flags, QPoint point);
    virtual void onLButtonUp(unsigned int flags, QPoint point);
    // true = handled: the view then neither scrolls nor zooms.
    virtual bool onMouseWheel(unsigned int flags, short delta, QPoint screenPoint);
    virtual void onLButtonDblClk(unsigned int flags, QPoint point);
    virtual void onRButtonDown(unsigned int flags, QPoint point);
    virtual void onRButtonUp(unsigned int flags, QPoint point);
};
