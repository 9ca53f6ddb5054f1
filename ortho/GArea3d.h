/*
 * Keeps a box as two corners, with p0 meant to be the lower one on each axis. The constructors
 * taking coordinates or corners put them in order through Correct, and the size and containment
 * methods rely on that order. Invalidity is a marker stored in p0.x, not a separate flag.
 */
#pragma once
// Axis-aligned box that can be marked invalid.

#include "GPoint3d.h"

class GArea3d
{
public:
    // Writable from outside; after swapping values by hand, call Correct, or Width and its
    // siblings may turn negative.
    GPoint3d p0;
    GPoint3d p1;

    GArea3d() = default;
    // Stores and orders each axis.
    GArea3d(double x0, double y0, double z0, double x1, double y1, double z1) : p0(x0, y0, z0), p1(x1, y1, z1)
    {
        Correct();
    }
    GArea3d(const GPoint3d& a, const GPoint3d& b) : p0(a), p1(b) { Correct(); }
    GArea3d(const GArea3d&) = default;
    GArea3d& operator=(const GArea3d&) = default;

    GPoint3d& P0() { return p0; }
    GPoint3d& P1() { return p1; }
    const GPoint3d& P0() const { return p0; }
    const GPoint3d& P1() const { return p1; }

    double Width() const { return p1.x - p0.x; }
    double Depth() const { return p1.y - p0.y; }
    double Height() const { return p1.z - p0.z; }
    GPoint3d Center() const;
    GArea3d& Correct();

    bool Contains(double x, double y, double z) const
    {
        // Faces count as inside. An axis with p0 above p1 contains nothing.
        return p0.x <= x && x <= p1.x && p0.y <= y && y <= p1.y && p0.z <= z && z <= p1.z;
    }
    bool Contains(const GPoint3d& p) const { return Contains(p.x, p.y, p.z); }

    GArea3d& Offset(double dx, double dy, double dz);
    GArea3d& Offset(const GPoint3d& d) { return Offset(d.x, d.y, d.z); }
    // Grows to include the point; an invalid box becomes the point itself.
    GArea3d& Expand(double x, double y, double z);
    GArea3d& Expand(const GPoint3d& p) { return Expand(p.x, p.y, p.z); }

    // Leaves the other five coordinates as they were, so writing an ordinary number to p0.x makes
    // the box valid again.
    void SetInvalidArea3d() { p0.x = Ortho::InvalidValue(); }
    bool IsInvalidArea3d() const { return Ortho::IsInvalid(p0.x); }
};

bool operator==(const GArea3d& a, const GArea3d& b);
inline bool operator!=(const GArea3d& a, const GArea3d& b) { return !(a == b); }
