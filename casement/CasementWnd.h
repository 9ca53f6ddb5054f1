#pragma once
// Window base class (a QWindow, for a native surface of its own: raster, OpenGL, or a container
// inside widgets) that turns mouse, tablet and touch events into one pointer-event interface.
//
// Derive from CasementWnd and override the On… hooks; each returns non-zero when it handled the
// pointer. Mouse and wheel events that no hook handles are left not accepted, as QWindow does.
// Tablet and touch events are always taken, so Qt synthesizes no mouse events from them and
// every contact reaches the hooks exactly once, as a Pen or Touch pointer.
//
// Per pointer the hooks see OnPointerDown, any number of OnPointerUpdate and then OnPointerUp,
// or OnPointerCancel when the contact is taken away (touch cancel, window hidden). Each mouse
// button gives its own down and up; a double click arrives as a down with clickCount 2. Moves
// without a button (hover) are updates of the mouse pointer.

#include <QWindow>

#include <vector>

#include "CasementPointer.h"

class CasementWnd : public QWindow
{
public:
    explicit CasementWnd(QWindow* parent = nullptr);
    ~CasementWnd() override;

    // Pointers down now (mouse with a button held, pen on the tablet, fingers), in order of going down.
    int GetPointerCount() const { return static_cast<int>(m_active.size()); }
    const CasementPointer* GetPointer(int index) const;
    const CasementPointer* FindPointer(int id) const;

protected:
    virtual int OnPointerDown(const CasementPointer& pointer);
    virtual int OnPointerUpdate(const CasementPointer& pointer);
    virtual int OnPointerUp(const CasementPointer& pointer);
    virtual int OnPointerCancel(const CasementPointer& pointer);
    // delta: angleDelta().y(), 120 a notch.
    virtual int OnPointerWheel(const CasementPointer& pointer, int delta);

    bool event(QEvent* event) override;

private:
    enum class Phase
    {
        Down,
        Update,
        Up
    };
    int dispatch(Phase phase, const CasementPointer& pointer);
    bool mouse(QEvent* event);
    bool tablet(QEvent* event);
    bool touch(QEvent* event);
    void cancelAll();

    std::vector<CasementPointer> m_active;
};
