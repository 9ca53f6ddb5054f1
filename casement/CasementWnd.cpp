/*
 * Turns Qt mouse, tablet, touch and wheel events into CasementPointer values and hands them to
 * virtual hooks. event() picks a translator by event type; mouse(), tablet() and touch() fill in a
 * pointer and pass it to dispatch(), which updates m_active before it calls the hook. Wheel events
 * skip dispatch() and leave m_active alone. A hook's return value decides acceptance for mouse and
 * wheel events only.
 */
#include "CasementWnd.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kMouseId = 1;
constexpr int kPenId = 2;
constexpr int kTouchIdBase = 16;

// The bits combine, so the left button with Control gives 0x1 | 0x8 = 9. Other buttons and
// modifiers add no bit.
unsigned Flags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    unsigned f = 0;
    if (buttons & Qt::LeftButton)
        f |= CASEMENT_LBUTTON;
    if (buttons & Qt::RightButton)
        f |= CASEMENT_RBUTTON;
    if (buttons & Qt::MiddleButton)
        f |= CASEMENT_MBUTTON;
    if (mods & Qt::ShiftModifier)
        f |= CASEMENT_SHIFT;
    if (mods & Qt::ControlModifier)
        f |= CASEMENT_CONTROL;
    return f;
}

CasementPointer FromSinglePoint(const QSinglePointEvent* e, CasementPointerType type, int id)
{
    CasementPointer p;
    p.id = id;
    p.type = type;
    p.position = e->position();
    p.globalPosition = e->globalPosition();
    p.flags = Flags(e->buttons(), e->modifiers());
    p.timestamp = e->timestamp();
    return p;
}

} // namespace

CasementWnd::CasementWnd(QWindow* parent) : QWindow(parent) {}

CasementWnd::~CasementWnd() = default;

const CasementPointer* CasementWnd::GetPointer(int index) const
{
    // The result points into m_active, so a later down, up or cancel can leave it dangling; copy
    // the pointer to keep it.
    return index >= 0 && index < GetPointerCount() ? &m_active[static_cast<size_t>(index)] : nullptr;
}

const CasementPointer* CasementWnd::FindPointer(int id) const
{
    for (const CasementPointer& p : m_active)
        if (p.id == id)
            return &p;
    return nullptr;
}

int CasementWnd::OnPointerDown(const CasementPointer&) { return 0; }
int CasementWnd::OnPointerUpdate(const CasementPointer&) { return 0; }
int CasementWnd::OnPointerUp(const CasementPointer&) { return 0; }
int CasementWnd::OnPointerCancel(const CasementPointer&) { return 0; }
int CasementWnd::OnPointerWheel(const CasementPointer&, int) { return 0; }

// The list changes first, so OnPointerDown already counts the new pointer and OnPointerUp no
// longer finds one that was erased. The iterator isn't used after the hook runs, so a hook may
// cause further events that change the list.
int CasementWnd::dispatch(Phase phase, const CasementPointer& pointer)
{
    auto it = std::find_if(m_active.begin(), m_active.end(),
                           [&](const CasementPointer& p) { return p.id == pointer.id; });
    switch (phase) {
    case Phase::Down:
        // An id is listed once: a second mouse button overwrites the mouse's entry, which keeps
        // its place in the order.
        if (it == m_active.end())
            m_active.push_back(pointer);
        else
            *it = pointer;
        return OnPointerDown(pointer);
    case Phase::Update:
        // A hover move has no entry and must not gain one, yet the hook still hears of it.
        if (it != m_active.end())
            *it = pointer;
        return OnPointerUpdate(pointer);
    case Phase::Up:
        // The mouse stays down while another of its buttons is held.
        if (it != m_active.end()) {
            // With left and right held, releasing right leaves flags at 1 and the entry stays;
            // releasing left then gives 0 and erases it. Pen and touch entries go at once.
            if (pointer.type == CasementPointerType::Mouse &&
                (pointer.flags & (CASEMENT_LBUTTON | CASEMENT_RBUTTON | CASEMENT_MBUTTON)))
                *it = pointer;
            else
                m_active.erase(it);
        }
        return OnPointerUp(pointer);
    }
    return 0;
}

bool CasementWnd::mouse(QEvent* event)
{
    auto* e = static_cast<QMouseEvent*>(event);
    // Presses made up from touch or tablet input: their own events went through already.
    if (e->source() != Qt::MouseEventNotSynthesized)
        return true;
    CasementPointer p = FromSinglePoint(e, CasementPointerType::Mouse, kMouseId);
    // buttons() is the state after the event, so releasing the last held button reports 0.
    p.pressure = e->buttons() != Qt::NoButton ? 1.0 : 0.0;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        p.button = e->button();
        p.clickCount = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
        return dispatch(Phase::Down, p) != 0;
    case QEvent::MouseMove:
        return dispatch(Phase::Update, p) != 0;
    default:
        p.button = e->button();
        return dispatch(Phase::Up, p) != 0;
    }
}

bool CasementWnd::tablet(QEvent* event)
{
    auto* e = static_cast<QTabletEvent*>(event);
    CasementPointer p = FromSinglePoint(e, CasementPointerType::Pen, kPenId);
    p.pressure = e->pressure();
    switch (event->type()) {
    case QEvent::TabletPress:
        p.button = e->button();
        p.flags |= CASEMENT_LBUTTON;
        dispatch(Phase::Down, p);
        break;
    case QEvent::TabletMove:
        // A pen also moves while hovering, so an earlier press still in the list decides contact.
        if (FindPointer(kPenId))
            p.flags |= CASEMENT_LBUTTON;
        dispatch(Phase::Update, p);
        break;
    default:
        p.button = e->button();
        p.flags &= ~CASEMENT_LBUTTON;
        dispatch(Phase::Up, p);
        break;
    }
    return true;
}

bool CasementWnd::touch(QEvent* event)
{
    if (event->type() == QEvent::TouchCancel) {
        cancelAll();
        return true;
    }
    auto* e = static_cast<QTouchEvent*>(event);
    for (const QEventPoint& point : e->points()) {
        CasementPointer p;
        p.id = kTouchIdBase + point.id();
        p.type = CasementPointerType::Touch;
        p.position = point.position();
        p.globalPosition = point.globalPosition();
        p.pressure = point.pressure();
        p.timestamp = e->timestamp();
        p.flags = Flags(Qt::NoButton, e->modifiers()) | CASEMENT_LBUTTON;
        // Read this before dispatch(), which may overwrite or erase the entry it points to.
        const CasementPointer* known = FindPointer(p.id);
        switch (point.state()) {
        case QEventPoint::Pressed:
            p.button = Qt::LeftButton;
            // The new finger isn't listed yet, so it is primary only if no other finger is down.
            // When two land in one event, the first is dispatched before the second is tested, so
            // the second can't be primary.
            p.primary = std::none_of(m_active.begin(), m_active.end(), [](const CasementPointer& a) {
                return a.type == CasementPointerType::Touch;
            });
            dispatch(Phase::Down, p);
            break;
        case QEventPoint::Updated:
            // Carried over from the entry, because dispatch() replaces the whole entry with p.
            p.primary = known ? known->primary : false;
            dispatch(Phase::Update, p);
            break;
        case QEventPoint::Released:
            p.primary = known ? known->primary : false;
            p.button = Qt::LeftButton;
            p.flags &= ~CASEMENT_LBUTTON;
            dispatch(Phase::Up, p);
            break;
        default: // stationary points did not change
            break;
        }
    }
    return true;
}

void CasementWnd::cancelAll()
{
    // Taking the list away first lets hooks see a count of 0 and keeps the loop unaffected by
    // events a hook causes. The clear() is needed since a moved-from vector has unspecified
    // contents.
    const std::vector<CasementPointer> active = std::move(m_active);
    m_active.clear();
    for (const CasementPointer& p : active)
        OnPointerCancel(p);
}

bool CasementWnd::event(QEvent* event)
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
        break;
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        CasementPointer p = FromSinglePoint(e, CasementPointerType::Mouse, kMouseId);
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
    case QEvent::Hide:
        // The cancel hooks run before QWindow handles the event, which it still gets through the
        // break.
        cancelAll();
        break;
    default:
        break;
    }
    return QWindow::event(event);
}
