/*
 * Describes a circle by centre and radius, and an arc as a circle with a start angle and a signed
 * sweep. Most geometry is passed on to the Ortho functions, with the object itself as argument, so
 * the static type picks the overload. Angles are in radians.
 */
#pragma once
// Circle and circular arc.

#include "GLine.h"
#include "GRect.h"

class GCircle
{
public:
    GPoint pt;
    double r = 0.0;

    GCircle() = default;
    GCircle(const GPoint& c, double radius) : pt(c), r(radius) {}
    GCircle(const GCircle&) = default;
    GCircle& operator=(const GCircle&) = default;

    GPoint& Pt() { return pt; }
    double& R() { return r; }
    const GPoint& Pt() const { return pt; }
    const double& R() const { return r; }

    // Uses the magnitude, so a negative radius covers the same disc; the rim counts as inside.
    bool Contains(const GPoint& p) const { return Ortho::GetDistance(pt, p) <= std::fabs(r); }
    double Distance(const GPoint& p) const { return Ortho::Distance(*this, p); }
    // 2: out[0] nearest, out[1] farthest point; 1 when p is at the centre.
    int FootPoint(const GPoint& p, GPoint* out) const;
    bool Tangent(const GPoint& p, GPoint* out) const { return Ortho::Tangent(*this, p, out); }
    int Intersect(const GCircle& c, GPoint* out) const { return Ortho::Intersect(*this, c, out); }
    int Intersect(const GLine& l, GPoint* out) const { return Ortho::Intersect(*this, l, out); }
};

// Nothing is virtual: through a GCircle reference, Intersect works on the whole circle. The
// inherited Contains, Distance and Tangent ignore the sweep too.
class GArc : public GCircle
{
public:
    double startAngle = 0.0;
    // Signed sweep from startAngle; negative runs clockwise.
    double centerAngle = 0.0;

    GArc() = default;
    GArc(const GPoint& c, double radius, double start, double sweep)
        : GCircle(c, radius), startAngle(start), centerAngle(sweep)
    {}
    GArc(const GArc&) = default;
    GArc& operator=(const GArc&) = default;

    double& StartAngle() { return startAngle; }
    double& CenterAngle() { return centerAngle; }
    const double& StartAngle() const { return startAngle; }
    const double& CenterAngle() const { return centerAngle; }

    double EndAngle() const { return Ortho::Round2Pai(startAngle + centerAngle); }
    bool IsCCW() const { return centerAngle >= 0; }
    // Halves the sweep rather than averaging the two ends, because a wrapped end angle could put
    // the average on the opposite side.
    double GetMidAngle() const { return Ortho::Round2Pai(startAngle + centerAngle / 2); }
    // A sweep of a full turn or more holds every direction.
    bool AngleInArc(double a) const { return Ortho::InsideSweep(a, startAngle, centerAngle); }
    void GetPoints(GPoint* start, GPoint* end) const;
    void GetMidPoint(GPoint* out) const;
    void GetArea(GRect* out) const;
    bool PtInArc(const GPoint& p) const;
    bool PtOnArc(const GPoint& p) const { return Ortho::PtOnArc(*this, p); }
    void ChangeDirection()
    {
        // EndAngle reads centerAngle, so this has to come before the sign change. Start 1 with
        // sweep 0.5 becomes start 1.5 with sweep -0.5.
        startAngle = EndAngle();
        centerAngle = -centerAngle;
    }
    double Length() const { return std::fabs(centerAngle * r); }
    // Declaring any Intersect here hides those of GCircle, so the circle and line versions are
    // repeated for arcs.
    int Intersect(const GCircle& c, GPoint* out) const { return Ortho::Intersect(*this, c, out); }
    int Intersect(const GArc& a, GPoint* out) const { return Ortho::Intersect(*this, a, out); }
    int Intersect(const GLine& l, GPoint* out) const { return Ortho::Intersect(*this, l, out); }
};
