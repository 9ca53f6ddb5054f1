#pragma once
// Colour helpers shared by the element sources (not installed for users).

#include "Brushwork.h"

inline BrushworkColorData vkvColor(unsigned char a, unsigned char r, unsigned char g, unsigned char b)
{
    BrushworkColorData c;
    c.alpha = a;
    c.red = r;
    c.green = g;
    c.blue = b;
    return c;
}

// The colour with alpha 200: fill colour of translucent faces.
inline BrushworkColorData vkvTranslucent(const BrushworkColorData& c)
{
    return vkvColor(200, c.red, c.green, c.blue);
}
