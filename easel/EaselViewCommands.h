#pragma once
// The 2D view's own view commands: zoom by a dragged rectangle or by clicks, and pan by
// dragging. Run them like any command (Run(id, group, exclusive, autoDelete)); they act on the
// view that receives the input and stay until Exit. Zoom to the whole page and back to the
// previous zoom are immediate: Easel::ZoomAll, Easel::ZoomPrevious.

#include <QPoint>
#include <QRect>

#include "EaselCommand.h"

class EaselZoomCommand : public EaselCommand
{
public:
    enum class Mode
    {
        Window, // drag a rectangle to fill the view with; a click without a drag zooms in ×2
        In,     // each click zooms in ×2 about the click
        Out,    // each click zooms out ×½ about the click
    };
    // A right click goes back to the previous zoom in every mode.
    explicit EaselZoomCommand(Mode mode = Mode::Window);
    Mode GetMode() const { return m_mode; }
    // The rectangle being dragged, in window points of the view it is dragged on (empty when none).
    QRect GetDragRect() const;

    void OnPaintB(Easel* view, QPainter& painter) override;
    void onLButtonDown(Easel* view, unsigned int flags, const QPoint& point) override;
    void onMouseMove(Easel* view, unsigned int flags, const QPoint& point) override;
    void onLButtonUp(Easel* view, unsigned int flags, const QPoint& point) override;
    void onClick(Easel* view, unsigned int flags, const QPoint& point) override;
    void onRButtonUp(Easel* view, unsigned int flags, const QPoint& point) override;
    int onSetCursor(Easel* view) override;
    void OnAbort() override;

    // Pixels (Manhattan) a drag must cover to count as a rectangle.
    static constexpr int kDragThreshold = 4;

private:
    Mode m_mode;
    Easel* m_dragView = nullptr;
    QPoint m_start;
    QPoint m_current;
};

class EaselPanCommand : public EaselCommand
{
public:
    // Dragging with the left button moves the page with the pointer.
    void onLButtonDown(Easel* view, unsigned int flags, const QPoint& point) override;
    void onMouseMove(Easel* view, unsigned int flags, const QPoint& point) override;
    void onLButtonUp(Easel* view, unsigned int flags, const QPoint& point) override;
    int onSetCursor(Easel* view) override;
    void OnAbort() override;

private:
    Easel* m_dragView = nullptr;
    QPoint m_last;
};
