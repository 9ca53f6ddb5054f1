#pragma once
// Plane a*x + b*y + c*z + d = 0.

#include "GLine3d.h"

class GPlane
{
public:
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;

    GPlane() = default;
    GPlane(double a_, double b_, double c_, double d_) : a(a_), b(b_), c(c_), d(d_) {}
    GPlane(const GPlane&) = default;
    GPlane& operator=(const GPlane&) = default;

    void Set(double a_, double b_, double c_, double d_);
    // Plane through three points, normal (p2 - p1) x (p3 - p1).
    void Set(const GPoint3d& p1, const GPoint3d& p2, const GPoint3d& p3);
    void Set(const GPoint3d* p) { Set(p[0], p[1], p[2]); }

    void NormalVector(GPoint3d& out) const;
    // Signed distance; 0 for a plane without a normal.
    double Distance(const GPoint3d& p) const;
    // Intersection with the infinite line; false when parallel or degenerate.
    bool IntersectionPoint(const GLine3d& line, GPoint3d& out) const;
    // Intersection with the line from p along the normal.
    bool FootPoint(const GPoint3d& p, GPoint3d& out) const;
    // Whether the direction p[0] -> p[1] does not point against the normal.
    bool IsFront(const GPoint3d* p) const;
};
