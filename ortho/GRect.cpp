// Axis-aligned rectangle, turned rectangle and box.

#include "GRect.h"
#include "GArea3d.h"

#include <algorithm>
#include <cmath>
#include <utility>

GPoint GRect::Center() const
{
    return GPoint(Ortho::GuardedDiv(p0.x + p1.x, 2.0), Ortho::GuardedDiv(p0.y + p1.y, 2.0));
}

GRect& GRect::Correct()
{
    if (p0.x > p1.x)
        std::swap(p0.x, p1.x);
    if (p0.y > p1.y)
        std::swap(p0.y, p1.y);
    return *this;
}

int GRect::Contains(const GRect& r) const
{
    // Strict comparisons let touching rectangles pass as overlapping: with x from 0 to 10 here, an
    // r starting at x = 10 gives 1 if the y ranges meet. Both rectangles must have ordered
    // corners.
    if (r.p0.x > p1.x || r.p1.x < p0.x || r.p0.y > p1.y || r.p1.y < p0.y)
        return 0;
    if (r.p0.x >= p0.x && r.p1.x <= p1.x && r.p0.y >= p0.y && r.p1.y <= p1.y)
        return 2;
    return 1;
}

GRect GRect::Intersect(const GRect& r) const
{
    // Here touching is no overlap, unlike in Contains, because the common part would have no area.
    if (p1.x <= r.p0.x || p0.x >= r.p1.x || p1.y <= r.p0.y || p0.y >= r.p1.y)
        return GRect();
    GRect out;
    out.p0 = GPoint(std::max(p0.x, r.p0.x), std::max(p0.y, r.p0.y));
    out.p1 = GPoint(std::min(p1.x, r.p1.x), std::min(p1.y, r.p1.y));
    return out;
}

GRect& GRect::Offset(double dx, double dy)
{
    p0.x += dx;
    p0.y += dy;
    p1.x += dx;
    p1.y += dy;
    return *this;
}

GRect& GRect::Expand(double x, double y)
{
    // The first point after SetInvalidRect replaces both corners, which also clears the marker in
    // p0.x.
    if (IsInvalidRect()) {
        p0 = p1 = GPoint(x, y);
        return *this;
    }
    // One branch per axis is enough only while p0 <= p1; a single point cannot then lie beyond
    // both sides. Starting from (5, 5), adding (2, 7) gives x 2 to 5 and y 5 to 7.
    if (x < p0.x)
        p0.x = x;
    else if (x > p1.x)
        p1.x = x;
    if (y < p0.y)
        p0.y = y;
    else if (y > p1.y)
        p1.y = y;
    return *this;
}

void GRect::GetPoints(GPoint* out) const
{
    out[0] = GPoint(p0.x, p0.y);
    out[1] = GPoint(p1.x, p0.y);
    out[2] = GPoint(p1.x, p1.y);
    out[3] = GPoint(p0.x, p1.y);
}

bool operator==(const GRect& a, const GRect& b) { return a.p0 == b.p0 && a.p1 == b.p1; }

void GRectangle::GetPoints(GPoint* out) const
{
    if (Ortho::IsZero(angle)) {
        out[0] = pt;
        out[1] = GPoint(pt.x + width, pt.y);
        out[2] = GPoint(pt.x + width, pt.y + height);
        out[3] = GPoint(pt.x, pt.y + height);
        return;
    }
    // The width runs along (c, s) and the height along (-s, c), each corner built from the one
    // before. A quarter turn at the origin with width 4 and height 2 gives, up to rounding, (0,
    // 0), (0, 4), (-2, 4), (-2, 0).
    const double c = std::cos(angle), s = std::sin(angle);
    out[0] = pt;
    out[1] = GPoint(out[0].x + width * c, out[0].y + width * s);
    out[2] = GPoint(out[1].x - height * s, out[1].y + height * c);
    out[3] = GPoint(out[2].x - width * c, out[2].y - width * s);
}

void GRectangle::GetRect(GRect* out) const
{
    if (Ortho::IsZero(angle)) {
        *out = GRect(pt, GPoint(pt.x + width, pt.y + height));
        return;
    }
    GPoint p[4];
    // Bounds of the turned corners: the constructor orders the first two, which Expand relies on
    // for the others.
    GetPoints(p);
    *out = GRect(p[0], p[1]);
    out->Expand(p[2]);
    out->Expand(p[3]);
}

bool GRectangle::Contains(const GPoint& p) const
{
    const double dx = p.x - pt.x, dy = p.y - pt.y;
    double u = dx, v = dy;
    if (!Ortho::IsZero(angle)) {
        const double c = std::cos(angle), s = std::sin(angle);
        // Turns the offset back by angle into the rectangle's own axes. For the quarter turn with
        // width 4 and height 2 at the origin, p = (-1, 3) becomes u = 3, v = 1 and lies inside.
        u = dx * c + dy * s;
        v = dy * c - dx * s;
    }
    // The min and max allow negative sizes: a width of -4 accepts u from -4 to 0. Points on the
    // edges count as inside.
    return std::min(0.0, width) <= u && u <= std::max(0.0, width) && std::min(0.0, height) <= v &&
           v <= std::max(0.0, height);
}

GPoint3d GArea3d::Center() const
{
    return GPoint3d(Ortho::GuardedDiv(p0.x + p1.x, 2.0), Ortho::GuardedDiv(p0.y + p1.y, 2.0),
                    Ortho::GuardedDiv(p0.z + p1.z, 2.0));
}

// Orders each axis on its own, so the corners may be any two opposite ones; Expand needs this
// order.
GArea3d& GArea3d::Correct()
{
    if (p0.x > p1.x)
        std::swap(p0.x, p1.x);
    if (p0.y > p1.y)
        std::swap(p0.y, p1.y);
    if (p0.z > p1.z)
        std::swap(p0.z, p1.z);
    return *this;
}

GArea3d& GArea3d::Offset(double dx, double dy, double dz)
{
    p0.x += dx;
    p0.y += dy;
    p0.z += dz;
    p1.x += dx;
    p1.y += dy;
    p1.z += dz;
    return *this;
}

GArea3d& GArea3d::Expand(double x, double y, double z)
{
    // An area marked invalid collapses to the first point given; later points only widen it.
    if (IsInvalidArea3d()) {
        p0 = p1 = GPoint3d(x, y, z);
        return *this;
    }
    if (x < p0.x)
        p0.x = x;
    else if (x > p1.x)
        p1.x = x;
    if (y < p0.y)
        p0.y = y;
    else if (y > p1.y)
        p1.y = y;
    if (z < p0.z)
        p0.z = z;
    else if (z > p1.z)
        p1.z = z;
    return *this;
}

bool operator==(const GArea3d& a, const GArea3d& b) { return a.p0 == b.p0 && a.p1 == b.p1; }
