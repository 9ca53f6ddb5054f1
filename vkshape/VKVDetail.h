#pragma once
// Level of detail of the element sources (not installed for users).

#include "Brushwork.h"
#include "Ortho.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Step through a ring of count points so that a circle of radius r about c looks round on
// screen: 1 (every point) without a level of detail, 0 when the circle covers less than a
// pixel (draw it as a point).
inline std::size_t vkvRingStep(const Brushwork& draw, const GPoint3d& c, double r, std::size_t count)
{
    const double ppu = draw.PixelsPerUnit(c);
    if (ppu <= 0.0 || count < 2)
        return 1;
    const double px = r * ppu;
    if (2.0 * px < 1.0)
        return 0;
    // Chords within a quarter pixel of the circle, at least eight.
    const double wanted = std::max(8.0, std::ceil(3.14159265358979323846 * std::sqrt(2.0 * px)));
    if (wanted >= static_cast<double>(count))
        return 1;
    return std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(count) / wanted));
}

// A ring seen as less than a pixel: one point as wide as the ring's lines.
inline void vkvDotFor(Brushwork& draw, const GPoint3d& c)
{
    const float size = draw.GetPointSize();
    draw.SetPointSize(draw.GetLineWidth());
    draw.DrawPoint(c);
    draw.SetPointSize(size);
}
