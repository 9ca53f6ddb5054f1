#pragma once
// Widget base class that turns mouse, tablet and touch events into one pointer-event interface.
//
// Derive from TrellisWnd and override the On… hooks; each returns non-zero when it handled the
// pointer. Mouse and wheel events that no hook handles go on to the parent widget as usual.
// Tablet and touch events are always taken, so Qt synthesizes no mouse events from them and
// every contact reaches the hooks exactly once, as a Pen or Touch pointer.
//
// Per pointer the hooks see OnPointerDown, any number of OnPointerUpdate and then OnPointerUp,
// or OnPointerCancel when the contact is taken away (touch cancel, widget hidden). Each mouse
// button gives its own down and up; a double click arrives as a down with clickCount 2. Moves
// without a button (hover) are updates of the mouse pointer.

#include <QWidget>

#include <vector>

#include "TrellisPointer.h"

class TrellisWnd : public QWidget
{
public:
    explicit TrellisWnd(QWidget* parent = nullptr);
    ~TrellisWnd() override;

    // Pointers down now (mouse with a button held, pen on the tablet, fingers), in order of going down.
    int GetPointerCount() const { return static_cast<int>(m_active.size()); }
    const TrellisPointer* GetPointer(int index) const;
    const TrellisPointer* FindPointer(int id) const;

protected:
    virtual int OnPointerDown(const TrellisPointer& pointer);
    virtual int OnPointerUpdate(const TrellisPointer& pointer);
    virtual int OnPointerUp(const TrellisPointer& pointer);
    virtual int OnPointerCancel(const TrellisPointer& pointer);
    // delta: angleDelta().y(), 120 a notch.
    virtual int OnPointerWheel(const TrellisPointer& pointer, int delta);

    bool event(QEvent* event) override;

private:
    enum class Phase
    {
        Down,
        Update,
        Up
    };
    int dispatch(Phase phase, const TrellisPointer& pointer);
    bool mouse(QEvent* event);
    bool tablet(QEvent* event);
    bool touch(QEvent* event);
    void cancelAll();

    std::vector<TrellisPointer> m_active;
};
