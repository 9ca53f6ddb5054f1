/*
 * Keeps the two ends of a segment and passes them, p0 before p1, to point-based functions in
 * Ortho, which do the geometry. Nothing is cached, so the ends may be changed through the
 * references at any time and the next call sees the new values.
 */
#pragma once
// Planar segment.

#include "GPoint.h"

class GLine
{
public:
    GPoint p0;
    GPoint p1;

    GLine() = default;
    GLine(const GPoint& a, const GPoint& b) : p0(a), p1(b) {}
    GLine(const GLine&) = default;
    GLine& operator=(const GLine&) = default;

    GPoint& P0() { return p0; }
    GPoint& P1() { return p1; }
    const GPoint& P0() const { return p0; }
    const GPoint& P1() const { return p1; }

    // Takes the root of Length2; to compare two lengths, comparing their Length2 values gives the
    // same order without the root.
    double Length() const { return std::sqrt(Length2()); }
    double Length2() const { return Ortho::GetSqrDistance(p0, p1); }
    double Angle() const { return Ortho::GetAngle(p0, p1); }
    double Dist(const GPoint& p) const { return Ortho::GetDist(p0, p1, p); }
    double Distance(const GPoint& p) const { return Ortho::GetDistance(p0, p1, p); }
    int IsCCW(const GPoint& p) const { return Ortho::IsCCW(p0, p1, p); }
    bool FootPoint(const GPoint& p, GPoint* out) const { return Ortho::FootPoint(p0, p1, p, out); }
    int PtInLine(const GPoint& p) const { return Ortho::PtInLine(p0, p1, p); }
    bool PtOnLine(const GPoint& p, bool segment) const { return Ortho::PtOnLine(p0, p1, p, segment); }
    // Crossing of the two infinite lines.
    bool Intersection(const GLine& o, GPoint* out) const
    {
        return Ortho::Intersection(p0, p1, o.p0, o.p1, out);
    }
    // Whether the two segments cross (touching counts).
    bool Intersect(const GLine& o) const { return Ortho::Intersect(p0, p1, o.p0, o.p1); }
};
