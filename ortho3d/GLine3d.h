#pragma once
// Segment in space.

#include "Ortho.h"

class GLine3d
{
public:
    GPoint3d p0;
    GPoint3d p1;

    GLine3d() = default;
    GLine3d(const GPoint3d& a, const GPoint3d& b) : p0(a), p1(b) {}
    GLine3d(const GLine3d&) = default;
    GLine3d& operator=(const GLine3d&) = default;

    GPoint3d& P0() { return p0; }
    GPoint3d& P1() { return p1; }
    const GPoint3d& P0() const { return p0; }
    const GPoint3d& P1() const { return p1; }

    double Length() const { return std::sqrt(SqrLength()); }
    double SqrLength() const { return Ortho::GetSqrDistance(p0, p1); }
    double AngleXY() const { return Ortho::GetAngle(p1.x - p0.x, p1.y - p0.y); }
    double AngleYZ() const { return Ortho::GetAngle(p1.y - p0.y, p1.z - p0.z); }
    double AngleZX() const { return Ortho::GetAngle(p1.z - p0.z, p1.x - p0.x); }
    // Angle from the +Z axis, in [0, pi].
    double AngleZ() const;
    // P1 - P0 scaled to unit length.
    void DirectionVector(GPoint3d& out) const;
    // Whether the segment touches the box: its projections on the XY, XZ and YZ
    // planes all meet the box's rectangles there.
    bool Intersect(const GArea3d& box) const;
};
