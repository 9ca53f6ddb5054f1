/*
 * Turns Qt events into calls on a command or the mouse event, and draws the page from two shared
 * values, zoom and scroll. EaselWidget receives the events, Easel_Data holds the state and Easel
 * offers the public calls. Input passes the Hooks chain first, then a widget handler, then Press,
 * Move or Release. Public zoom and scroll calls set the two values and end in Changed, which
 * clamps them, updates the bars and requests a repaint that Render carries out. ViewRect shrinks
 * when bars show, so a fit has to be computed again after the bars change.
 */
#include "EaselPrivate.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 16;         // window pixels of desk around the page
constexpr size_t kHistory = 32;     // zoom states kept for ZoomPrevious
constexpr double kWheelPixels = 60; // scrolled per wheel notch

// Packs buttons and modifiers into one number: left button with Shift gives 0x1 | 0x4 = 0x5. The
// middle button has no bit.
unsigned int MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    unsigned int f = 0;
    if (buttons & Qt::LeftButton)
        f |= 0x1;
    if (buttons & Qt::RightButton)
        f |= 0x2;
    if (mods & Qt::ShiftModifier)
        f |= 0x4;
    if (mods & Qt::ControlModifier)
        f |= 0x8;
    return f;
}

double ClampZoom(double z)
{
    // Infinity and NaN become 1.0 here because std::clamp would pass a NaN through, and zoom is a
    // divisor in nearly every coordinate calculation.
    if (!std::isfinite(z))
        return 1.0;
    return std::clamp(z, Easel::kMinZoom, Easel::kMaxZoom);
}

// A step between labelled ticks of at least minPixels: 1, 2 or 5 times a power of ten.
double RulerStep(double zoom, double minPixels)
{
    const double raw = minPixels / zoom;
    // Base is the power of ten at or below raw. With zoom 1 and 60 pixels, raw is 60 and base 10;
    // 10, 20 and 50 are too small, so the step is 100. With zoom 2, raw is 30 and the step is 50
    // page units, again 100 pixels.
    const double base = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (base * m >= raw)
            return base * m;
    return base * 10.0;
}

} // namespace

EaselEvent::~EaselEvent() = default;
int EaselEvent::onMessage(Easel*, QEvent*, qintptr*) { return 0; }
void EaselPaintEvent::OnPaintA(Easel*, QPainter&) {}
void EaselPaintEvent::OnPaintB(Easel*, QPainter&) {}

EaselMouseEvent::~EaselMouseEvent() = default;
void EaselMouseEvent::onLButtonDown(unsigned int, QPoint) {}
void EaselMouseEvent::onMouseMove(unsigned int, QPoint) {}
void EaselMouseEvent::onLButtonUp(unsigned int, QPoint) {}
bool EaselMouseEvent::onMouseWheel(unsigned int, short, QPoint) { return false; }
void EaselMouseEvent::onLButtonDblClk(unsigned int, QPoint) {}
void EaselMouseEvent::onRButtonDown(unsigned int, QPoint) {}
void EaselMouseEvent::onRButtonUp(unsigned int, QPoint) {}

// ---- widget ----

EaselWidget::EaselWidget(Easel* view, QWidget* parent) : QWidget(parent), view_(view)
{
    // Without tracking, Qt sends moves only while a button is held, and commands could not follow
    // a hovering mouse.
    setMouseTracking(true);
    // Qt need not erase the background, since paintEvent covers the window with the rendered
    // image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    hbar = new QScrollBar(Qt::Horizontal, this);
    vbar = new QScrollBar(Qt::Vertical, this);
    hbar->hide();
    vbar->hide();
    // Turns a bar value, counted in window pixels from the lower limit, back into a page position.
    // With zoom 2 and lo -8, value 16 gives -8 + 16 / 2 = 0. While UpdateBars sets the bars itself
    // the call is ignored; otherwise the scroll would be rounded to whole pixels and a fitted page
    // would stop being fitted.
    auto scrolled = [this](QScrollBar* bar, bool horizontal) {
        Easel_Data* d = view_->d;
        if (d->updatingBars)
            return;
        const QRect vr = view_->ViewRect();
        double lo = 0, hi = 0;
        if (horizontal)
            d->Limits(d->page.width(), vr.width() / d->zoom, &lo, &hi);
        else
            d->Limits(d->page.height(), vr.height() / d->zoom, &lo, &hi);
        (horizontal ? d->scroll.rx() : d->scroll.ry()) = lo + bar->value() / d->zoom;
        d->fitted = false;
        d->Changed();
    };
    connect(hbar, &QScrollBar::valueChanged, this, [this, scrolled] { scrolled(hbar, true); });
    connect(vbar, &QScrollBar::valueChanged, this, [this, scrolled] { scrolled(vbar, false); });
}

EaselWidget::~EaselWidget()
{
    // The parent widget may delete this one before the view goes. The view then carries on without
    // a widget and uses its stored size.
    if (view_->d->widget == this)
        view_->d->widget = nullptr;
}

bool EaselWidget::event(QEvent* event)
{
    // Done ahead of the hooks, so the cursor is refreshed even when a hook swallows the event.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
        view_->d->UpdateCursor();
    qintptr result = 0;
    if (view_->d->Hooks(event, &result))
        return true;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touch(static_cast<QTouchEvent*>(event));
        // An accepted TouchBegin makes Qt deliver the updates and the end of the same touch here.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

void EaselWidget::paintEvent(QPaintEvent*)
{
    const QImage image = view_->Render();
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void EaselWidget::resizeEvent(QResizeEvent*)
{
    Easel_Data* d = view_->d;
    d->size = size();
    // The kept image has the old size, so the A passes must run again. A fitted page is fitted
    // anew; otherwise the zoom stays and only the scroll is clamped.
    d->reuseImage = false;
    if (d->fitted)
        d->Fit();
    d->ClampScroll();
    d->UpdateBars();
}

void EaselWidget::mousePressEvent(QMouseEvent* event)
{
    Easel_Data* d = view_->d;
    // Made up from touch or pen input, which came through on its own.
    if (event->source() != Qt::MouseEventNotSynthesized)
        return;
    d->pointer = EaselPointerType::Mouse;
    d->pressure = 1.0;
    const unsigned int flags = MouseFlags(event->buttons(), event->modifiers());
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        d->Press(EaselButton::Left, flags, pt);
    else if (event->button() == Qt::RightButton)
        d->Press(EaselButton::Right, flags, pt);
    else if (event->button() == Qt::MiddleButton && d->page.isValid()) {
        // Panning belongs to the view: neither a command nor the mouse event hears of the middle
        // button.
        d->middleDrag = true;
        d->middleLast = event->position();
    }
}

void EaselWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    Easel_Data* d = view_->d;
    if (event->source() != Qt::MouseEventNotSynthesized)
        return;
    // A command sees the second press as a press; the mouse event gets the double click.
    if (d->activeCommand || event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    d->pointer = EaselPointerType::Mouse;
    d->pressure = 1.0;
    // The double click replaces the second press, but its release still comes through
    // mouseReleaseEvent. The mouse event therefore sees down, up, double click, up.
    if (d->mouseEvent)
        d->mouseEvent->onLButtonDblClk(MouseFlags(event->buttons(), event->modifiers()),
                                       event->position().toPoint());
}

void EaselWidget::mouseMoveEvent(QMouseEvent* event)
{
    Easel_Data* d = view_->d;
    if (event->source() != Qt::MouseEventNotSynthesized)
        return;
    if (d->middleDrag) {
        // The scroll moves against the mouse, so the page follows it: 10 pixels to the right
        // lowers the scroll by 10 / zoom page units.
        const QPointF delta = event->position() - d->middleLast;
        d->middleLast = event->position();
        view_->ScrollBy(-delta.x(), -delta.y());
        return;
    }
    d->pointer = EaselPointerType::Mouse;
    d->pressure = event->buttons() != Qt::NoButton ? 1.0 : 0.0;
    d->Move(MouseFlags(event->buttons(), event->modifiers()), event->position().toPoint());
}

void EaselWidget::mouseReleaseEvent(QMouseEvent* event)
{
    Easel_Data* d = view_->d;
    if (event->source() != Qt::MouseEventNotSynthesized)
        return;
    d->pointer = EaselPointerType::Mouse;
    d->pressure = 0.0;
    const unsigned int flags = MouseFlags(event->buttons(), event->modifiers());
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        d->Release(EaselButton::Left, flags, pt, true);
    else if (event->button() == Qt::RightButton)
        d->Release(EaselButton::Right, flags, pt, true);
    else if (event->button() == Qt::MiddleButton)
        d->middleDrag = false;
}

void EaselWidget::wheelEvent(QWheelEvent* event)
{
    Easel_Data* d = view_->d;
    const unsigned int flags = MouseFlags(event->buttons(), event->modifiers());
    const int delta = event->angleDelta().y();
    // The mouse event is asked first, but not while a command is active. The delta is clamped
    // before the cast because a short could not hold a larger value and would wrap.
    if (d->mouseEvent && !d->activeCommand &&
        d->mouseEvent->onMouseWheel(flags, static_cast<short>(std::clamp(delta, -32768, 32767)),
                                    event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    // Without a page the view has nothing to zoom or scroll: the wheel goes on to the parent.
    if (!d->page.isValid()) {
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        if (delta > 0)
            view_->ZoomIn(event->position());
        else if (delta < 0)
            view_->ZoomOut(event->position());
        event->accept();
        return;
    }
    // One notch is 120 units, so it scrolls 60 window pixels at any zoom. Turning the wheel away
    // gives a positive delta, and the minus signs below then move towards the top of the page.
    // Shift adds the vertical turn to the horizontal scroll.
    const double dy = delta / 120.0 * kWheelPixels;
    const double dx = event->angleDelta().x() / 120.0 * kWheelPixels;
    if (event->modifiers() & Qt::ShiftModifier)
        view_->ScrollBy(-dy - dx, 0);
    else
        view_->ScrollBy(-dx, -dy);
    event->accept();
}

void EaselWidget::tabletEvent(QTabletEvent* event)
{
    Easel_Data* d = view_->d;
    d->pointer = EaselPointerType::Pen;
    d->pressure = event->pressure();
    // The left bit is removed here and put back from penDown, so it tells whether the pen is
    // pressed, whatever the event's own buttons say.
    unsigned int flags = MouseFlags(event->buttons(), event->modifiers()) & ~0x1u;
    const QPoint pt = event->position().toPoint();
    switch (event->type()) {
    case QEvent::TabletPress:
        // A further press event during a stroke is dropped, so a receiver gets one left press per
        // stroke.
        if (!d->penDown) {
            d->penDown = true;
            d->Press(EaselButton::Left, flags | 0x1, pt);
        }
        break;
    case QEvent::TabletMove:
        d->Move(flags | (d->penDown ? 0x1 : 0x0), pt);
        break;
    default:
        if (d->penDown) {
            d->penDown = false;
            d->Release(EaselButton::Left, flags, pt, true);
        }
        break;
    }
    // Qt makes up mouse events from tablet events that are not accepted.
    event->accept();
}

void EaselWidget::touch(QTouchEvent* event)
{
    Easel_Data* d = view_->d;
    d->pointer = EaselPointerType::Touch;
    const unsigned int mods = MouseFlags(Qt::NoButton, event->modifiers());
    if (event->type() == QEvent::TouchCancel) {
        // The receiver has seen a press and must get its release, or it would stay in its drag.
        // False keeps a cancelled touch from counting as a click.
        if (d->touchFinger >= 0)
            d->Release(EaselButton::Left, mods, d->fingerLast.toPoint(), false);
        d->touchFinger = -1;
        d->pinching = false;
        d->fingers.clear();
        return;
    }
    // Where each finger is: a stationary point need not carry its position.
    for (const QEventPoint& p : event->points())
        if (p.state() != QEventPoint::Stationary)
            d->fingers[p.id()] = p.position();
    // Collected before lifted fingers are erased below, and read from the map so that a resting
    // finger keeps its last known position.
    std::vector<QPointF> down;
    for (const QEventPoint& p : event->points())
        if (p.state() != QEventPoint::Released)
            down.push_back(d->fingers[p.id()]);
    for (const QEventPoint& p : event->points())
        if (p.state() == QEventPoint::Released)
            d->fingers.erase(p.id());
    if (event->type() == QEvent::TouchEnd)
        d->fingers.clear();

    if (!d->pinching && down.size() >= 2 && d->page.isValid()) {
        // A second finger turns the touch into a pinch: the first finger's press ends unclicked.
        if (d->touchFinger >= 0) {
            for (const QEventPoint& p : event->points())
                if (p.id() == d->touchFinger)
                    d->Release(EaselButton::Left, mods, d->fingerLast.toPoint(), false);
            d->touchFinger = -1;
        }
        d->pinching = true;
        // Saved once when the pinch starts, not at each step, so a single ZoomPrevious undoes the
        // whole gesture.
        d->Remember();
        d->pinchCentre = (down[0] + down[1]) / 2.0;
        d->pinchDistance = QLineF(down[0], down[1]).length();
    }
    // The pinch lasts until all fingers are up. When one finger lifts, the other neither scrolls
    // nor acts as the left button for the rest of this touch.
    if (d->pinching) {
        if (down.size() >= 2) {
            const QPointF centre = (down[0] + down[1]) / 2.0;
            const double distance = QLineF(down[0], down[1]).length();
            // The page point under the old centre is moved under the new one, so one step both
            // pans and zooms. Fingers going from 100 to 150 pixels apart multiply the zoom by 1.5.
            // The anchor must be read before zoom changes, since WindowToPage uses it.
            const QPointF anchor = view_->WindowToPage(d->pinchCentre);
            if (d->pinchDistance > 0 && distance > 0)
                d->zoom = ClampZoom(d->zoom * distance / d->pinchDistance);
            d->scroll = anchor - (centre - QPointF(view_->ViewRect().topLeft())) / d->zoom;
            d->pinchCentre = centre;
            d->pinchDistance = distance;
            d->fitted = false;
            d->Changed();
        }
        if (event->type() == QEvent::TouchEnd)
            d->pinching = false;
        return;
    }
    for (const QEventPoint& p : event->points()) {
        const QPoint pt = p.position().toPoint();
        d->pressure = p.pressure();
        // The first finger down becomes the left button, and other fingers are ignored while it is
        // held. Without a page no pinch starts, so this also holds for a touch with two fingers.
        if (d->touchFinger < 0 && p.state() == QEventPoint::Pressed) {
            d->touchFinger = p.id();
            d->fingerLast = p.position();
            d->Press(EaselButton::Left, mods | 0x1, pt);
        } else if (p.id() == d->touchFinger && p.state() == QEventPoint::Updated) {
            d->fingerLast = p.position();
            d->Move(mods | 0x1, pt);
        } else if (p.id() == d->touchFinger && p.state() == QEventPoint::Released) {
            d->touchFinger = -1;
            d->Release(EaselButton::Left, mods, pt, true);
        }
    }
}

// ---- record ----

QSize Easel_Data::WindowSize() const { return widget ? widget->size() : size; }

std::vector<EaselCommand*> Easel_Data::GroupCommands() const
{
    // A view with no active command of its own takes no part in its group's commands, even if
    // other views of that group do.
    if (!activeCommand)
        return {};
    return EaselRegistry::GroupCommands(groupId);
}

bool Easel_Data::Hooks(QEvent* event, qintptr* result)
{
    // A copy, so a hook can add another event from inside onMessage without upsetting the loop.
    const std::vector<EaselEvent*> list = events;
    for (EaselEvent* e : list) {
        qintptr r = 0;
        if (e->onMessage(view, event, &r)) {
            *result = 1;
            return true;
        }
    }
    // The hooks of the view come before the command, and the first one to return non-zero ends the
    // chain. A hook's result is reported as 1, while a command's own value is passed on.
    if (activeCommand) {
        const int r = activeCommand->onMessage(view, event, result);
        if (r) {
            *result = r;
            return true;
        }
    }
    return false;
}

void Easel_Data::UpdateCursor()
{
    if (!widget)
        return;
    // A non-zero answer means the command has dealt with the cursor. Otherwise the widget falls
    // back to the inherited one, which also removes what an earlier command left.
    if (activeCommand && activeCommand->onSetCursor(view))
        return;
    widget->unsetCursor();
}

void Easel_Data::Press(EaselButton button, unsigned flags, const QPoint& pt)
{
    // The receiver is looked up afresh for each event. A command that starts between press and
    // release gets the release without having seen the press.
    if (EaselCommand* c = activeCommand) {
        if (button == EaselButton::Left)
            c->onLButtonDown(view, flags, pt);
        else
            c->onRButtonDown(view, flags, pt);
    } else if (mouseEvent) {
        if (button == EaselButton::Left)
            mouseEvent->onLButtonDown(flags, pt);
        else
            mouseEvent->onRButtonDown(flags, pt);
    }
}

void Easel_Data::Move(unsigned flags, const QPoint& pt)
{
    if (EaselCommand* c = activeCommand)
        c->onMouseMove(view, flags, pt);
    else if (mouseEvent)
        mouseEvent->onMouseMove(flags, pt);
}

void Easel_Data::Release(EaselButton button, unsigned flags, const QPoint& pt, bool click)
{
    if (EaselCommand* c = activeCommand) {
        if (button == EaselButton::Left) {
            c->onLButtonUp(view, flags, pt);
            // onLButtonUp may end the command, and an auto-delete command is then already
            // destroyed. Only the pointer is compared, so c is not touched unless it is still
            // active.
            if (click && activeCommand == c)
                c->onClick(view, flags, pt);
        } else {
            c->onRButtonUp(view, flags, pt);
        }
    } else if (mouseEvent) {
        if (button == EaselButton::Left)
            mouseEvent->onLButtonUp(flags, pt);
        else
            mouseEvent->onRButtonUp(flags, pt);
    }
}

void Easel_Data::Limits(double pageSize, double span, double* lo, double* hi) const
{
    // The margin is fixed in window pixels, so in page units it shrinks as zoom grows. With zoom
    // 2, a page of 100 and a span of 80, the margin is 8 and the scroll runs from -8 to 28.
    const double margin = kMargin / zoom;
    *lo = -margin;
    *hi = pageSize + margin - span;
}

void Easel_Data::ClampScroll()
{
    if (!page.isValid())
        return;
    const QRect vr = view->ViewRect();
    auto clampAxis = [&](double pageSize, double span, double& value) {
        double lo = 0, hi = 0;
        Limits(pageSize, span, &lo, &hi);
        // When page and margins fit, the scroll is set to centre the page. A page of 100 in a span
        // of 200 gives -50, which leaves 50 units free on each side. std::clamp also requires lo
        // not to exceed hi.
        value = hi < lo ? (pageSize - span) / 2.0 : std::clamp(value, lo, hi);
    };
    clampAxis(page.width(), vr.width() / zoom, scroll.rx());
    clampAxis(page.height(), vr.height() / zoom, scroll.ry());
}

void Easel_Data::Remember()
{
    // Callers save before they change zoom or scroll. Beyond kHistory entries the oldest is
    // dropped.
    history.push_back({zoom, scroll});
    if (history.size() > kHistory)
        history.erase(history.begin());
}

void Easel_Data::Fit()
{
    if (!page.isValid())
        return;
    const QRect vr = view->ViewRect();
    // The tighter direction decides. A page of 1000 by 500 in a view of 532 by 332 gives 500 /
    // 1000 = 0.5 and 300 / 500 = 0.6, so zoom is 0.5. The scroll then starts at 500 - 532 = -32
    // page units across, which is the 16 pixel margin.
    const double zx = (vr.width() - 2 * kMargin) / page.width();
    const double zy = (vr.height() - 2 * kMargin) / page.height();
    zoom = ClampZoom(std::min(zx, zy));
    scroll = QPointF(page.width() / 2.0 - vr.width() / (2.0 * zoom),
                     page.height() / 2.0 - vr.height() / (2.0 * zoom));
    fitted = true;
    ClampScroll();
}

void Easel_Data::Changed()
{
    // The order matters: the bars take their values from the clamped scroll.
    ClampScroll();
    UpdateBars();
    view->UpdateView();
}

void Easel_Data::UpdateBars()
{
    if (!widget)
        return;
    EaselWidget* w = widget;
    if (!page.isValid()) {
        w->hbar->hide();
        w->vbar->hide();
        return;
    }
    const int hh = w->hbar->sizeHint().height();
    const int vw = w->vbar->sizeHint().width();
    QRect base(QPoint(0, 0), w->size());
    if (rulers)
        base.setTopLeft(QPoint(Easel::kRulerSize, Easel::kRulerSize));
    // Each bar takes room from the other's direction: settle in a few rounds.
    bool needH = false, needV = false;
    for (int i = 0; i < 3; ++i) {
        // A bar along the bottom shortens the height, which can call for the vertical bar, and the
        // other way round. The 1e-9 below keeps a page that fits exactly, where lo and hi agree up
        // to rounding, from showing bars.
        const double spanX = (base.width() - (needV ? vw : 0)) / zoom;
        const double spanY = (base.height() - (needH ? hh : 0)) / zoom;
        double lo = 0, hi = 0;
        Limits(page.width(), spanX, &lo, &hi);
        needH = hi > lo + 1e-9;
        Limits(page.height(), spanY, &lo, &hi);
        needV = hi > lo + 1e-9;
    }
    // setRange and setValue emit valueChanged; this flag makes the handler in the widget ignore
    // those signals.
    updatingBars = true;
    w->hbar->setVisible(needH);
    w->vbar->setVisible(needV);
    w->hbar->setGeometry(base.left(), w->height() - hh, base.width() - (needV ? vw : 0), hh);
    w->vbar->setGeometry(w->width() - vw, base.top(), vw, base.height() - (needH ? hh : 0));
    // ViewRect has just changed with the bars, so the scroll is clamped to the new room before the
    // bars read it.
    ClampScroll();
    const QRect vr = view->ViewRect();
    auto setBar = [&](QScrollBar* bar, double pageSize, double span, double value) {
        double lo = 0, hi = 0;
        Limits(pageSize, span, &lo, &hi);
        // Bars count in window pixels from lo. With zoom 2 and limits -8 and 28 the range is 0 to
        // 72, and scroll 0 stands at 16.
        bar->setRange(0, std::max(0, static_cast<int>(std::lround((hi - lo) * zoom))));
        bar->setPageStep(std::max(1, static_cast<int>(span * zoom)));
        bar->setSingleStep(20);
        bar->setValue(static_cast<int>(std::lround((value - lo) * zoom)));
    };
    setBar(w->hbar, page.width(), vr.width() / zoom, scroll.x());
    setBar(w->vbar, page.height(), vr.height() / zoom, scroll.y());
    updatingBars = false;
}

void Easel_Data::PaintPage(QPainter& painter) const
{
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), WindowSize()), QColor(160, 160, 160));
    const QRectF sheet = view->PageTransform().mapRect(QRectF(QPointF(0, 0), page));
    // The shadow goes first, 3 pixels down and right, so that the white sheet leaves just two
    // edges of it visible.
    painter.fillRect(sheet.translated(3, 3), QColor(96, 96, 96));
    painter.fillRect(sheet, Qt::white);
    painter.restore();
}

void Easel_Data::PaintRulers(QPainter& painter) const
{
    const QRect vr = view->ViewRect();
    const int r = Easel::kRulerSize;
    const double step = RulerStep(zoom, 60.0);
    const double minor = step * zoom / 10.0 >= 4.0 ? step / 10.0 : step / 2.0;
    painter.save();
    // The painter has been through the B passes, which may have left a transform behind, and
    // rulers are drawn in window pixels.
    painter.resetTransform();
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    const QColor back(240, 240, 240), ink(64, 64, 64);

    auto ruler = [&](bool horizontal) {
        const QRect strip =
            horizontal ? QRect(vr.left(), 0, vr.width(), r) : QRect(0, vr.top(), r, vr.height());
        painter.setClipRect(strip);
        painter.fillRect(strip, back);
        painter.setPen(ink);
        const double from = horizontal ? view->WindowToPage(QPointF(vr.left(), 0)).x()
                                       : view->WindowToPage(QPointF(0, vr.top())).y();
        // QRect::right and bottom name the last pixel inside the rectangle, so 1 is added to reach
        // the far edge.
        const double to = horizontal ? view->WindowToPage(QPointF(vr.right() + 1, 0)).x()
                                     : view->WindowToPage(QPointF(0, vr.bottom() + 1)).y();
        // Starts at the tick at or before the edge, and the clip cuts off what lies outside. With
        // minor 10 and an edge at -7, the first tick is at -10.
        for (double v = std::floor(from / minor) * minor; v <= to; v += minor) {
            // Repeated adding leaves small rounding errors, so a tick is labelled when it lies
            // within half a minor step of a multiple of step. An exact comparison would lose
            // labels.
            const bool major = std::abs(std::remainder(v, step)) < minor / 2.0;
            const double at =
                horizontal ? view->PageToWindow(QPointF(v, 0)).x() : view->PageToWindow(QPointF(0, v)).y();
            const int len = major ? r - 4 : r / 4;
            if (horizontal)
                painter.drawLine(QPointF(at, r - len), QPointF(at, r));
            else
                painter.drawLine(QPointF(r - len, at), QPointF(r, at));
            if (major) {
                // The same errors could print zero as a tiny number in exponent form.
                const QString label = QString::number(std::abs(v) < minor / 2.0 ? 0.0 : v, 'g', 6);
                if (horizontal)
                    painter.drawText(QPointF(at + 2, 9), label);
                else
                    painter.drawText(QPointF(2, at + 10), label);
            }
        }
        if (horizontal)
            painter.drawLine(strip.bottomLeft(), strip.bottomRight());
        else
            painter.drawLine(strip.topRight(), strip.bottomRight());
    };
    ruler(true);
    ruler(false);
    // The corner where the rulers meet lies outside both clip strips.
    painter.setClipping(false);
    painter.fillRect(QRect(0, 0, r, r), back);
    painter.restore();
}

// ---- Easel ----

Easel::Easel() : d(new Easel_Data(this)) { EaselRegistry::Register(this); }

Easel::~Easel()
{
    // Leaves the registry first, while the record that EaselCommandTraits reads still exists. The
    // record goes last because the widget's destructor looks at it.
    EaselRegistry::Unregister(this);
    if (d->widget) {
        EaselWidget* w = d->widget;
        d->widget = nullptr;
        delete w;
    }
    delete d;
}

bool Easel::Create(QWidget* parent)
{
    if (!parent || d->widget)
        return false;
    auto* w = new EaselWidget(this, parent);
    d->widget = w;
    // Qt holds back the resize event of a hidden widget until it is shown, so the size, fit and
    // bars are worked out here beforehand.
    w->setGeometry(parent->rect());
    d->size = parent->size();
    if (d->fitted)
        d->Fit();
    d->ClampScroll();
    d->UpdateBars();
    w->show();
    return true;
}

void Easel::ChangeViewSize(int w, int h)
{
    if (w > 0 && h > 0)
        d->size = QSize(w, h);
    // With a widget, its resize event fits the page again; without one, that has to happen here.
    if (d->widget)
        d->widget->setGeometry(0, 0, w, h);
    else if (d->fitted)
        d->Fit();
    d->ClampScroll();
    UpdateView();
}

void Easel::UpdateView()
{
    d->reuseImage = false;
    // Remembered until Render has run, so that an InvalidateView arriving before the repaint
    // cannot bring the outdated image back.
    d->renderPending = true;
    if (d->widget)
        d->widget->update();
}

void Easel::InvalidateView()
{
    // A repaint of the A passes asked for and not yet done is kept.
    d->reuseImage = !d->renderPending;
    if (d->widget)
        d->widget->update();
}

QImage Easel::Render()
{
    const QSize size = d->WindowSize();
    if (size.isEmpty())
        return QImage();
    // Taken once, so both passes call the same commands in the same order, after the paint events
    // of the view.
    const std::vector<EaselCommand*> commands = d->GroupCommands();
    // Running the B passes alone needs a kept image of the right size. The size test also catches
    // a resize that came after InvalidateView.
    if (!d->reuseImage || d->content.size() != size) {
        d->content = QImage(size, QImage::Format_RGB32);
        d->content.fill(Qt::white);
        QPainter painter(&d->content);
        if (HasPage())
            d->PaintPage(painter);
        const std::vector<EaselPaintEvent*> list = d->paintEvents;
        for (EaselPaintEvent* e : list)
            e->OnPaintA(this, painter);
        for (EaselCommand* c : commands)
            c->OnPaintA(this, painter);
    }
    // A deep copy: what the B passes draw must not end up in the kept content. That is how a
    // moving overlay can be redrawn without leaving traces.
    QImage back = d->content.copy();
    {
        QPainter painter(&back);
        const std::vector<EaselPaintEvent*> list = d->paintEvents;
        for (EaselPaintEvent* e : list)
            e->OnPaintB(this, painter);
        for (EaselCommand* c : commands)
            c->OnPaintB(this, painter);
        if (d->rulers)
            d->PaintRulers(painter);
    }
    // Reuse holds for one rendering. The next paint runs the A passes again unless InvalidateView
    // comes before it.
    d->reuseImage = false;
    d->renderPending = false;
    return back;
}

QWidget* Easel::PaneWnd() const { return d->widget; }
QWidget* Easel::BaseWnd() const { return d->widget ? d->widget->parentWidget() : nullptr; }

QRect Easel::FormRect() const { return d->widget ? d->widget->rect() : QRect(QPoint(0, 0), d->size); }

// The view stores the bare pointer and does not delete it, so the object must stay alive while the
// view can call it. Hooks run in the order added, and an event added twice is called twice.
// AddPaintEvent works alike.
void Easel::AddEvent(EaselEvent* event)
{
    if (event)
        d->events.push_back(event);
}

void Easel::AddPaintEvent(EaselPaintEvent* event)
{
    if (event)
        d->paintEvents.push_back(event);
}

void Easel::SetMouseEvent(EaselMouseEvent* event) { d->mouseEvent = event; }

void Easel::GroupID(int id) { d->groupId = id; }
int Easel::GroupID() const { return d->groupId; }

void Easel::AddUserData(const wchar_t* name, unsigned long long value)
{
    // emplace leaves an existing entry alone: adding a name again keeps the first value until
    // RemoveUserData takes it out.
    if (name)
        d->userData.emplace(name, value);
}

unsigned long long Easel::GetUserData(const wchar_t* name) const
{
    if (!name)
        return 0;
    auto it = d->userData.find(name);
    // A missing name and a stored 0 give the same answer.
    return it == d->userData.end() ? 0 : it->second;
}

unsigned long long Easel::RemoveUserData(const wchar_t* name)
{
    if (!name)
        return 0;
    auto it = d->userData.find(name);
    if (it == d->userData.end())
        return 0;
    const unsigned long long v = it->second;
    d->userData.erase(it);
    return v;
}

EaselCommand* Easel::GetActiveCommand() const { return d->activeCommand; }
int Easel::GetViewCount() { return int(EaselRegistry::Views().size()); }

Easel* Easel::GetView(int index)
{
    const auto& views = EaselRegistry::Views();
    return index >= 0 && index < int(views.size()) ? views[size_t(index)] : nullptr;
}

// ---- page, zoom, scrolling ----

void Easel::SetPageSize(const QSizeF& size)
{
    const bool valid =
        size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height());
    // A default QSizeF is invalid, which is what HasPage and the isValid tests elsewhere rely on.
    // Zero, negative, infinite and NaN sizes all end up as no page.
    d->page = valid ? size : QSizeF();
    // Saved zoom states belong to the old page.
    d->history.clear();
    if (valid) {
        d->Fit();
    } else {
        d->zoom = 1.0;
        d->scroll = QPointF();
        d->fitted = false;
    }
    d->Changed();
}

QSizeF Easel::GetPageSize() const { return d->page; }
bool Easel::HasPage() const { return d->page.isValid(); }

double Easel::GetZoom() const { return d->zoom; }

void Easel::SetZoom(double zoom, const QPointF& anchor)
{
    // Keeps the page point under the anchor in place. With scroll 0, anchor 100 and zoom going
    // from 1 to 2, the scroll becomes 100 - 100 / 2 = 50, and (100 - 50) * 2 is 100 again. At the
    // page's edges the later clamping can shift it.
    const QPointF at = WindowToPage(anchor);
    d->Remember();
    d->zoom = ClampZoom(zoom);
    d->scroll = at - (anchor - QPointF(ViewRect().topLeft())) / d->zoom;
    d->fitted = false;
    d->Changed();
}

void Easel::SetZoom(double zoom) { SetZoom(zoom, QRectF(ViewRect()).center()); }

void Easel::ZoomIn(const QPointF& anchor) { SetZoom(d->zoom * 2.0, anchor); }
void Easel::ZoomOut(const QPointF& anchor) { SetZoom(d->zoom * 0.5, anchor); }

void Easel::ZoomRect(const QRectF& pageRect)
{
    // A rectangle dragged leftwards or upwards has negative sides, and normalized turns them
    // round. The negated tests below reject empty sides and NaN alike.
    const QRectF r = pageRect.normalized();
    const QRect vr = ViewRect();
    if (!(r.width() > 0) || !(r.height() > 0) || vr.isEmpty())
        return;
    d->Remember();
    d->fitted = false;
    // Scroll bars that come or go change the view rectangle: settle in two rounds.
    for (int round = 0; round < 2; ++round) {
        const QRect v = ViewRect();
        // The smaller ratio keeps the whole rectangle visible: 100 by 100 page units in a 400 by
        // 300 view give min(4, 3) = 3.
        d->zoom = ClampZoom(std::min(v.width() / r.width(), v.height() / r.height()));
        d->scroll = r.center() - QPointF(v.width(), v.height()) / (2.0 * d->zoom);
        d->ClampScroll();
        d->UpdateBars();
    }
    d->Changed();
}

void Easel::ZoomAll()
{
    if (!HasPage())
        return;
    d->Remember();
    // This first fit may still be measured with bars on screen from a closer zoom. UpdateBars then
    // removes those no longer needed.
    d->Fit();
    d->UpdateBars();
    d->Fit(); // again, in the room the scroll bars left
    d->Changed();
}

bool Easel::ZoomPrevious()
{
    if (d->history.empty())
        return false;
    // The current state is not saved, so there is no way forward again. The page also stops
    // following resizes, even if the restored state was a fitted one, and Changed clamps the old
    // scroll to the present window.
    const Easel_Data::ViewState s = d->history.back();
    d->history.pop_back();
    d->zoom = s.zoom;
    d->scroll = s.scroll;
    d->fitted = false;
    d->Changed();
    return true;
}

QPointF Easel::GetScrollPos() const { return d->scroll; }

void Easel::ScrollTo(const QPointF& pagePoint)
{
    // Scrolling is not entered in the history, so ZoomPrevious steps over it.
    d->scroll = pagePoint;
    d->fitted = false;
    d->Changed();
}

void Easel::ScrollBy(double dx, double dy) { ScrollTo(d->scroll + QPointF(dx, dy) / d->zoom); }

QPointF Easel::WindowToPage(const QPointF& point) const
{
    // Exact inverse of PageToWindow. Without rulers, with zoom 2 and scroll 10, window 40 is page
    // 10 + 40 / 2 = 30, and (30 - 10) * 2 leads back to 40.
    return d->scroll + (point - QPointF(ViewRect().topLeft())) / d->zoom;
}

QPointF Easel::PageToWindow(const QPointF& point) const
{
    return (point - d->scroll) * d->zoom + QPointF(ViewRect().topLeft());
}

QTransform Easel::PageTransform() const
{
    const QPointF origin = PageToWindow(QPointF(0, 0));
    // Built from PageToWindow, so drawing and input share one mapping.
    return QTransform(d->zoom, 0, 0, d->zoom, origin.x(), origin.y());
}

QRect Easel::ViewRect() const
{
    QRect r(QPoint(0, 0), d->WindowSize());
    if (d->rulers)
        r.setTopLeft(QPoint(kRulerSize, kRulerSize));
    if (d->widget) {
        // isVisibleTo tells whether the bar would show once the widget does. Create needs this, as
        // it lays out the bars before the widget is shown, when isVisible would still be false.
        if (d->widget->hbar->isVisibleTo(d->widget))
            r.setBottom(r.bottom() - d->widget->hbar->height());
        if (d->widget->vbar->isVisibleTo(d->widget))
            r.setRight(r.right() - d->widget->vbar->width());
    }
    return r;
}

void Easel::ShowRulers(bool show)
{
    if (d->rulers == show)
        return;
    d->rulers = show;
    // Rulers take room from the view rectangle, so a fitted page needs a new zoom.
    if (d->fitted)
        d->Fit();
    d->Changed();
}

bool Easel::IsRulersShown() const { return d->rulers; }

EaselPointerType Easel::GetPointerType() const { return d->pointer; }
// Keeps the value of the latest input. A mouse press counts as 1 and its release as 0, while pen
// and finger report the device's reading.
double Easel::GetPressure() const { return d->pressure; }
