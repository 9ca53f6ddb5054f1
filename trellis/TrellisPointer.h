#pragma once
// One pointer event for mouse, pen and touch input.

#include <QPointF>
#include <Qt>

// Kinds of pointer (the values of the platform's pointer types).
enum class TrellisPointerType : int
{
    Touch = 2,
    Pen = 3,
    Mouse = 4,
};

// State bits of TrellisPointer::flags: the mouse-key flags, for every kind of pointer.
enum TrellisPointerFlag : unsigned
{
    TRELLIS_LBUTTON = 0x1, // left button, pen tip or finger in contact
    TRELLIS_RBUTTON = 0x2, // right button or the pen's barrel button
    TRELLIS_SHIFT = 0x4,
    TRELLIS_CONTROL = 0x8,
    TRELLIS_MBUTTON = 0x10, // middle button
};

struct TrellisPointer
{
    // Mouse 1, pen 2, touch points 16 + the platform's point id; stable from down to up.
    int id = 0;
    TrellisPointerType type = TrellisPointerType::Mouse;
    QPointF position;       // in the window
    QPointF globalPosition; // on the screen
    unsigned flags = 0;     // TrellisPointerFlag bits after the event
    // The button that went down or up (Qt::LeftButton for a pen tip or a finger); none on updates.
    Qt::MouseButton button = Qt::NoButton;
    double pressure = 0.0; // 0 … 1; a mouse reports 1 while a button is held
    bool primary = true;   // false for a second and later finger
    int clickCount = 1;    // 2 for the press of a double click
    quint64 timestamp = 0; // milliseconds, from the platform event

    bool InContact() const { return flags & TRELLIS_LBUTTON; }
};
