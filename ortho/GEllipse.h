/*
 * Holds a turned ellipse, and an arc of one, as plain values, and answers many geometric questions
 * by handing the object to free functions in Ortho. GEllipseArc adds a start parameter and a
 * signed sweep to the GEllipse fields, so the same centre, radii and turn serve both types. No
 * method is virtual, and the arc type has its own Intersect overloads that pass the arc instead of
 * the whole ellipse. The static type a call goes through therefore decides whether the sweep
 * counts.
 */
#pragma once
// Turned ellipse and elliptic arc. A point of the ellipse at parameter t is
// Pt + rot(Angle) * (Rx cos t, Ry sin t); arcs run over parameters.

#include "GCircle.h"
#include "GMatrix2d.h"

class GEllipseArc;

class GEllipse
{
public:
    GPoint pt;
    double rx = 0.0;
    double ry = 0.0;
    double angle = 0.0;

    GEllipse() = default;
    GEllipse(const GPoint& c, double rx_, double ry_, double angle_) : pt(c), rx(rx_), ry(ry_), angle(angle_)
    {}
    GEllipse(const GEllipse&) = default;
    // With equal radii and no turn, the parameter t equals the polar angle on the circle.
    explicit GEllipse(const GCircle& c) : pt(c.pt), rx(c.r), ry(c.r), angle(0.0) {}
    GEllipse& operator=(const GEllipse&) = default;

    GPoint& Pt() { return pt; }
    double& Rx() { return rx; }
    double& Ry() { return ry; }
    double& Angle() { return angle; }
    const GPoint& Pt() const { return pt; }
    const double& Rx() const { return rx; }
    const double& Ry() const { return ry; }
    const double& Angle() const { return angle; }

    int Intersect(const GLine& l, GPoint* out) const { return Ortho::Intersect(*this, l, out); }
    int Intersect(const GCircle& c, GPoint* out) const { return Ortho::Intersect(*this, c, out); }
    int Intersect(const GArc& a, GPoint* out) const { return Ortho::Intersect(*this, a, out); }
    int Intersect(const GEllipse& e, GPoint* out) const { return Ortho::Intersect(*this, e, out); }
    // Only declared here because GEllipseArc is still incomplete; the body follows that class.
    // Without this overload an arc argument would bind to the GEllipse one and count as a whole
    // ellipse.
    int Intersect(const GEllipseArc& a, GPoint* out) const;
    int FootPoint(const GPoint& p, GPoint* out) const { return Ortho::EllipseFootPoint(*this, p, out); }
    bool Tangent(const GPoint& p, GPoint* out) const { return Ortho::EllipseTangent(*this, p, out); }
    void Tangent(double direction, GPoint* out) const { Ortho::EllipseTangent(*this, direction, out); }
    double Distance(const GPoint& p) const { return Ortho::GetDistance(*this, p); }
    void GetArea(GRectangle* out) const;
    void GetArea(GRect* out) const { Ortho::EllipseRect(*this, out); }
    bool Contains(const GPoint& p) const;
    void TransformedBy(const GMatrix2d& m);
};

class GEllipseArc : public GEllipse
{
public:
    double startAngle = 0.0;
    // Signed sweep: a negative value runs towards smaller parameters. The end is not stored;
    // EndAngle derives it from both fields.
    double centerAngle = 0.0;

    GEllipseArc() = default;
    GEllipseArc(const GPoint& c, double rx_, double ry_, double angle_, double start, double sweep)
        : GEllipse(c, rx_, ry_, angle_), startAngle(start), centerAngle(sweep)
    {}
    GEllipseArc(const GEllipseArc&) = default;
    // Start and sweep carry over unchanged, since on equal radii with no turn an angle about the
    // centre is also the ellipse parameter.
    explicit GEllipseArc(const GArc& a)
        : GEllipse(a.pt, a.r, a.r, 0.0), startAngle(a.startAngle), centerAngle(a.centerAngle)
    {}
    GEllipseArc& operator=(const GEllipseArc&) = default;

    double& StartAngle() { return startAngle; }
    double& CenterAngle() { return centerAngle; }
    const double& StartAngle() const { return startAngle; }
    const double& CenterAngle() const { return centerAngle; }

    double EndAngle() const { return Ortho::Round2Pai(startAngle + centerAngle); }
    bool IsCCW() const { return centerAngle >= 0; }
    void GetPoints(GPoint* start, GPoint* end) const;
    // A sweep of a full turn or more holds the whole ellipse.
    bool PtInArc(const GPoint& p) const;
    // Whether the parameter t lies on the arc.
    bool AngleInArc(double t) const { return Ortho::InsideSweep(t, startAngle, centerAngle); }
    void ChangeDirection()
    {
        // EndAngle reads centerAngle, so the start must be replaced before the sign flips. Start 1
        // with sweep 2 becomes start 3 with sweep -2, the same stretch run from its other end.
        startAngle = EndAngle();
        centerAngle = -centerAngle;
    }
    void GetArea(GRect* out) const;
    void GetArea(GRectangle* out) const;
    void TransformedBy(const GMatrix2d& m);

    // Crossings with the segment that lie on the arc and on the segment.
    int Intersect(const GLine& l, GPoint* out) const { return Ortho::Intersect(*this, l, out); }
    int Intersect(const GCircle& c, GPoint* out) const { return Ortho::Intersect(*this, c, out); }
    int Intersect(const GArc& a, GPoint* out) const { return Ortho::Intersect(*this, a, out); }
    int Intersect(const GEllipse& e, GPoint* out) const { return Ortho::Intersect(*this, e, out); }
    int Intersect(const GEllipseArc& a, GPoint* out) const { return Ortho::Intersect(*this, a, out); }
};

// Swaps the operands so that the arc comes first, as in the calls GEllipseArc makes.
inline int GEllipse::Intersect(const GEllipseArc& a, GPoint* out) const
{
    return Ortho::Intersect(a, *this, out);
}
