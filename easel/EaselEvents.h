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
class EaselPaintEvent : public EaselEvent
{
public:
    virtual void OnPaintA(Easel* view, QPainter& painter);
    virtual void OnPaintB(Easel* view, QPainter& painter);
};
