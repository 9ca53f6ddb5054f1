/*
 * Turns the pointer input a view hands to its command into zooming and panning. Dragging a
 * rectangle and panning share one pattern: the press stores the view in m_dragView, moves count
 * only on that view with the left button held, and release or abort clears it. The zoom command
 * also draws its rectangle in the B pass, so a move repaints without rerunning the A passes.
 */
#include "EaselViewCommands.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

#include "EaselView.h"

EaselZoomCommand::EaselZoomCommand(Mode mode) : m_mode(mode) {}

QRect EaselZoomCommand::GetDragRect() const
{
    return m_dragView ? QRect(m_start, m_current).normalized() : QRect();
}

void EaselZoomCommand::OnPaintB(Easel* view, QPainter& painter)
{
    // A drag of (3, 1) has Manhattan length 4 and still counts as a click; (3, 2) draws the
    // rectangle.
    if (view != m_dragView || (m_current - m_start).manhattanLength() <= kDragThreshold)
        return;
    painter.save();
    // The drag points are window pixels, so a page transform on the painter would misplace the
    // rectangle.
    painter.resetTransform();
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(GetDragRect());
    painter.restore();
}

void EaselZoomCommand::onLButtonDown(Easel* view, unsigned int, const QPoint& point)
{
    if (m_mode != Mode::Window)
        return;
    m_dragView = view;
    m_start = m_current = point;
}

void EaselZoomCommand::onMouseMove(Easel* view, unsigned int flags, const QPoint& point)
{
    if (view != m_dragView || !(flags & 0x1))
        return;
    m_current = point;
    view->InvalidateView();
}

void EaselZoomCommand::onLButtonUp(Easel* view, unsigned int, const QPoint& point)
{
    if (view != m_dragView)
        return;
    m_dragView = nullptr;
    if ((point - m_start).manhattanLength() > kDragThreshold)
        view->ZoomRect(QRectF(view->WindowToPage(m_start), view->WindowToPage(point)));
    else
        view->ZoomIn(point);
}

void EaselZoomCommand::onClick(Easel* view, unsigned int, const QPoint& point)
{
    // Window mode does nothing here because onLButtonUp has already zoomed for a plain click.
    if (m_mode == Mode::In)
        view->ZoomIn(point);
    else if (m_mode == Mode::Out)
        view->ZoomOut(point);
}

void EaselZoomCommand::onRButtonUp(Easel* view, unsigned int, const QPoint&) { view->ZoomPrevious(); }

int EaselZoomCommand::onSetCursor(Easel* view)
{
    if (QWidget* w = view->PaneWnd())
        w->setCursor(Qt::CrossCursor);
    return 1;
}

void EaselZoomCommand::OnAbort() { m_dragView = nullptr; }

void EaselPanCommand::onLButtonDown(Easel* view, unsigned int, const QPoint& point)
{
    m_dragView = view;
    m_last = point;
    onSetCursor(view);
}

void EaselPanCommand::onMouseMove(Easel* view, unsigned int flags, const QPoint& point)
{
    if (view != m_dragView || !(flags & 0x1))
        return;
    // Last minus current: a pointer going 40 pixels left scrolls the view 40 pixels right, so the
    // page follows it.
    view->ScrollBy(m_last.x() - point.x(), m_last.y() - point.y());
    m_last = point;
}

void EaselPanCommand::onLButtonUp(Easel* view, unsigned int, const QPoint&)
{
    m_dragView = nullptr;
    onSetCursor(view);
}

int EaselPanCommand::onSetCursor(Easel* view)
{
    if (QWidget* w = view->PaneWnd())
        w->setCursor(view == m_dragView ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    return 1;
}

void EaselPanCommand::OnAbort() { m_dragView = nullptr; }
