/*
 * Turns Qt's mouse, tablet, touch and wheel events into calls of the On… hooks. event() sorts them
 * by type, and mouse(), tablet() and touch() build a TrellisPointer for dispatch(), which updates
 * m_active first and then calls the hook, so a hook already sees the new set of pointers. Wheel
 * events go straight to their hook and leave m_active alone. cancelAll() ends whatever is still
 * down.
 */
#include "TrellisWnd.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kMouseId = 1;
constexpr int kPenId = 2;
// Starting at 16 keeps fingers clear of the fixed mouse and pen ids: platform point 0 becomes
// pointer 16.
constexpr int kTouchIdBase = 16;

unsigned Flags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    unsigned f = 0;
    if (buttons & Qt::LeftButton)
        f |= TRELLIS_LBUTTON;
    if (buttons & Qt::RightButton)
        f |= TRELLIS_RBUTTON;
    if (buttons & Qt::MiddleButton)
        f |= TRELLIS_MBUTTON;
    if (mods & Qt::ShiftModifier)
        f |= TRELLIS_SHIFT;
    if (mods & Qt::ControlModifier)
        f |= TRELLIS_CONTROL;
    return f;
}

// Fills what mouse, wheel and tablet events have in common; button, pressure and clickCount keep
// their defaults until the caller sets them.
TrellisPointer FromSinglePoint(const QSinglePointEvent* e, TrellisPointerType type, int id)
{
    TrellisPointer p;
    p.id = id;
    p.type = type;
    p.position = e->position();
    p.globalPosition = e->globalPosition();
    p.flags = Flags(e->buttons(), e->modifiers());
    p.timestamp = e->timestamp();
    return p;
}

} // namespace

TrellisWnd::TrellisWnd(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is held and hover updates would be
    // lost.
    setMouseTracking(true);
    // Qt delivers touch events only to widgets that ask for them with this attribute.
    setAttribute(Qt::WA_AcceptTouchEvents);
}

TrellisWnd::~TrellisWnd() = default;

// The result points into m_active, so it holds only until the next pointer goes down or up; copy
// the pointer to keep it longer. An index out of range gives null.
const TrellisPointer* TrellisWnd::GetPointer(int index) const
{
    return index >= 0 && index < GetPointerCount() ? &m_active[static_cast<size_t>(index)] : nullptr;
}

const TrellisPointer* TrellisWnd::FindPointer(int id) const
{
    for (const TrellisPointer& p : m_active)
        if (p.id == id)
            return &p;
    return nullptr;
}

int TrellisWnd::OnPointerDown(const TrellisPointer&) { return 0; }
int TrellisWnd::OnPointerUpdate(const TrellisPointer&) { return 0; }
int TrellisWnd::OnPointerUp(const TrellisPointer&) { return 0; }
int TrellisWnd::OnPointerCancel(const TrellisPointer&) { return 0; }
int TrellisWnd::OnPointerWheel(const TrellisPointer&, int) { return 0; }

int TrellisWnd::dispatch(Phase phase, const TrellisPointer& pointer)
{
    auto it = std::find_if(m_active.begin(), m_active.end(),
                           [&](const TrellisPointer& p) { return p.id == pointer.id; });
    switch (phase) {
    case Phase::Down:
        // A second mouse button finds the mouse already listed and refreshes that entry, so the
        // pointer count and the order of going down stay as they were.
        if (it == m_active.end())
            m_active.push_back(pointer);
        else
            *it = pointer;
        return OnPointerDown(pointer);
    case Phase::Update:
        // A hovering mouse or pen has no entry; its update reaches the hook without making it
        // count as down.
        if (it != m_active.end())
            *it = pointer;
        return OnPointerUpdate(pointer);
    case Phase::Up:
        // The mouse stays down while another of its buttons is held.
        if (it != m_active.end()) {
            // Releasing left while right is held leaves flags 2 and keeps the entry; flags 0
            // erases it. Shift and Control are outside the mask, so a held key alone doesn't keep
            // the mouse down.
            if (pointer.type == TrellisPointerType::Mouse &&
                (pointer.flags & (TRELLIS_LBUTTON | TRELLIS_RBUTTON | TRELLIS_MBUTTON)))
                *it = pointer;
            else
                m_active.erase(it);
        }
        return OnPointerUp(pointer);
    }
    return 0;
}

bool TrellisWnd::mouse(QEvent* event)
{
    auto* e = static_cast<QMouseEvent*>(event);
    // Presses made up from touch or tablet input: their own events went through already.
    if (e->source() != Qt::MouseEventNotSynthesized)
        return true;
    TrellisPointer p = FromSinglePoint(e, TrellisPointerType::Mouse, kMouseId);
    // Buttons are those held after the event, so the last release reports 0 and an earlier one
    // still 1.
    p.pressure = e->buttons() != Qt::NoButton ? 1.0 : 0.0;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        p.button = e->button();
        p.clickCount = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
        return dispatch(Phase::Down, p) != 0;
    case QEvent::MouseMove:
        return dispatch(Phase::Update, p) != 0;
    // event() passes in four types only, so what is left here is the release.
    default:
        p.button = e->button();
        return dispatch(Phase::Up, p) != 0;
    }
}

bool TrellisWnd::tablet(QEvent* event)
{
    auto* e = static_cast<QTabletEvent*>(event);
    TrellisPointer p = FromSinglePoint(e, TrellisPointerType::Pen, kPenId);
    p.pressure = e->pressure();
    switch (event->type()) {
    case QEvent::TabletPress:
        p.button = e->button();
        // Contact is marked by hand, so that a press counts as contact whichever button the event
        // names.
        p.flags |= TRELLIS_LBUTTON;
        dispatch(Phase::Down, p);
        break;
    case QEvent::TabletMove:
        // A pen that went down earlier is in m_active; a hovering one is not and gets no contact
        // bit here.
        if (FindPointer(kPenId))
            p.flags |= TRELLIS_LBUTTON;
        dispatch(Phase::Update, p);
        break;
    default:
        p.button = e->button();
        p.flags &= ~TRELLIS_LBUTTON;
        dispatch(Phase::Up, p);
        break;
    }
    return true;
}

bool TrellisWnd::touch(QEvent* event)
{
    if (event->type() == QEvent::TouchCancel) {
        cancelAll();
        return true;
    }
    auto* e = static_cast<QTouchEvent*>(event);
    for (const QEventPoint& point : e->points()) {
        TrellisPointer p;
        p.id = kTouchIdBase + point.id();
        p.type = TrellisPointerType::Touch;
        p.position = point.position();
        p.globalPosition = point.globalPosition();
        p.pressure = point.pressure();
        p.timestamp = e->timestamp();
        p.flags = Flags(Qt::NoButton, e->modifiers()) | TRELLIS_LBUTTON;
        // Looked up before dispatch(), which erases the entry on release and would leave this
        // pointer dangling.
        const TrellisPointer* known = FindPointer(p.id);
        switch (point.state()) {
        case QEventPoint::Pressed:
            p.button = Qt::LeftButton;
            // Only a finger that lands while no other is down is primary. Its later events copy
            // the stored value, so a second finger doesn't become primary when the first one
            // lifts.
            p.primary = std::none_of(m_active.begin(), m_active.end(), [](const TrellisPointer& a) {
                return a.type == TrellisPointerType::Touch;
            });
            dispatch(Phase::Down, p);
            break;
        case QEventPoint::Updated:
            p.primary = known ? known->primary : false;
            dispatch(Phase::Update, p);
            break;
        case QEventPoint::Released:
            p.primary = known ? known->primary : false;
            p.button = Qt::LeftButton;
            p.flags &= ~TRELLIS_LBUTTON;
            dispatch(Phase::Up, p);
            break;
        default: // stationary points did not change
            break;
        }
    }
    return true;
}

void TrellisWnd::cancelAll()
{
    // The list is emptied before the hooks run, so they see no pointers down, and a change they
    // cause to m_active can't upset this loop.
    const std::vector<TrellisPointer> active = std::move(m_active);
    m_active.clear();
    for (const TrellisPointer& p : active)
        OnPointerCancel(p);
}

bool TrellisWnd::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (mouse(event)) {
            event->accept();
            return true;
        }
        // An unhandled event goes to QWidget::event, whose default mouse handlers ignore it, and
        // Qt then offers it to the parent.
        break;
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        TrellisPointer p = FromSinglePoint(e, TrellisPointerType::Mouse, kMouseId);
        if (OnPointerWheel(p, e->angleDelta().y())) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        tablet(event);
        event->accept();
        return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        touch(event);
        event->accept();
        return true;
    // Contacts end here because their release may not reach a hidden widget; the hide event itself
    // still goes on to QWidget.
    case QEvent::Hide:
        cancelAll();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}
