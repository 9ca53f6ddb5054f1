#pragma once
// One pointer event for mouse, pen and touch input.

#include <QPointF>
#include <Qt>

// Kinds of pointer (the values of the platform's pointer types).
enum class CasementPointerType : int
{
    Touch = 2,
    Pen = 3,
    Mouse = 4,
};

// State bits of CasementPointer::flags: the mouse-key flags, for every kind of pointer.
enum CasementPointerFlag : unsigned
{
    CASEMENT_LBUTTON = 0x1, // left button, pen tip or finger in contact
    CASEMENT_RBUTTON = 0x2, // right button or the pen's barrel button
    CASEMENT_SHIFT = 0x4,
    CASEMENT_CONTROL = 0x8,
    CASEMENT_MBUTTON = 0x10, // middle button
};

struct CasementPointer
{
    // Mouse 1, pen 2, touch points 16 + the platform's point id; stable from down to up.
    int id = 0;
    CasementPointerType type = CasementPointerType::Mouse;
    QPointF position;       // in the window
    QPointF globalPosition; // on the screen
    unsigned flags = 0;     // CasementPointerFlag bits after the event
    // The button that went down or up (Qt::LeftButton for a pen tip or a finger); none on updates.
    Qt::MouseButton button = Qt::NoButton;
    double pressure = 0.0; // 0 … 1; a mouse reports 1 while a button is held
    bool primary = true;   // false for a second and later finger
    int clickCount = 1;    // 2 for the press of a double click
    quint64 timestamp = 0; // milliseconds, from the platform event

    bool InContact() const { return flags & CASEMENT_LBUTTON; }
};
