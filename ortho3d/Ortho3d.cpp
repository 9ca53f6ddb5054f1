// 3D segments, planes, distances and the viewing matrix.

#include "Ortho3d.h"

#include <cmath>

namespace {
// Computes directions, plane intersections, point and line distances, and the view matrix. The
// line and plane routines work with unit directions or normals, so a dot product with one is a
// signed length. Planes may hold coefficients of any scale, because the methods that read them
// divide by the normal's length and test it for zero first.
constexpr double kPi = 3.14159265358979323846;
}

double GLine3d::AngleZ() const
{
    const double dx = p1.x - p0.x, dy = p1.y - p0.y, dz = p1.z - p0.z;
    return std::atan2(std::sqrt(dx * dx + dy * dy), dz);
}

void GLine3d::DirectionVector(GPoint3d& out) const
{
    out = p1 - p0;
    out.ToUnit();
}

void GPlane::Set(double a_, double b_, double c_, double d_)
{
    a = a_;
    b = b_;
    c = c_;
    d = d_;
}

void GPlane::Set(const GPoint3d& p1, const GPoint3d& p2, const GPoint3d& p3)
{
    GPoint3d n = Ortho::CrossProduct(p2 - p1, p3 - p1);
    n.ToUnit();
    a = n.x;
    b = n.y;
    c = n.z;
    // p1 lies on the plane, which fixes d. Points (0, 0, 2), (1, 0, 2) and (0, 1, 2) give n = (0,
    // 0, 1) and d = -2; swapping the last two flips both signs.
    d = -Ortho::DotProduct(n, p1);
}

void GPlane::NormalVector(GPoint3d& out) const
{
    out = GPoint3d(a, b, c);
    out.ToUnit();
}

double GPlane::Distance(const GPoint3d& p) const
{
    const double len = std::sqrt(a * a + b * b + c * c);
    if (Ortho::IsZero(len))
        return 0.0;
    return (a * p.x + b * p.y + c * p.z + d) / len;
}

bool GPlane::IntersectionPoint(const GLine3d& line, GPoint3d& out) const
{
    const double len = std::sqrt(a * a + b * b + c * c);
    if (Ortho::IsZero(len))
        return false;
    const GPoint3d n(a / len, b / len, c / len);
    const double dn = d / len;
    GPoint3d u;
    line.DirectionVector(u);
    const double g = Ortho::DotProduct(n, u);
    if (Ortho::IsZero(g))
        return false;
    // Signed distance of P0 over the cosine between line and normal. For plane z = 2 and a line
    // going down from z = 5, t = 3 / -1 = -3 and z becomes 5 - (-1)(-3) = 2.
    const double t = (Ortho::DotProduct(n, line.p0) + dn) / g;
    out = line.p0 - u * t;
    return true;
}

bool GPlane::FootPoint(const GPoint3d& p, GPoint3d& out) const
{
    GPoint3d n;
    NormalVector(n);
    return IntersectionPoint(GLine3d(p, p + n), out);
}

bool GPlane::IsFront(const GPoint3d* p) const
{
    GPoint3d dir = p[1] - p[0];
    dir.ToUnit();
    GPoint3d n;
    NormalVector(n);
    return Ortho::DotProduct(dir, n) >= 0.0;
}

double Ortho3d::DotProduct(const GPoint3d& a, const GPoint3d& b) { return Ortho::DotProduct(a, b); }
GPoint3d Ortho3d::CrossProduct(const GPoint3d& a, const GPoint3d& b) { return Ortho::CrossProduct(a, b); }
double Ortho3d::SqrDistance(const GPoint3d& p, const GPoint3d& q) { return Ortho::GetSqrDistance(p, q); }
double Ortho3d::Distance(const GPoint3d& p, const GPoint3d& q) { return Ortho::GetDistance(p, q); }

int Ortho3d::FootPoint(const GPoint3d& p, const GLine3d& line, GPoint3d& out)
{
    GPoint3d u;
    line.DirectionVector(u);
    const double e = Ortho::DotProduct(p - line.p0, u);
    out = line.p0 + u * e;
    if (Ortho::IsZero(e))
        return 0;
    return e < 0 ? -1 : 1;
}

double Ortho3d::SqrDistance(const GPoint3d& p, const GLine3d& line, bool segment)
{
    GPoint3d foot;
    const int where = FootPoint(p, line, foot);
    if (segment) {
        if (where <= 0)
            return Ortho::GetSqrDistance(p, line.p0);
        // FootPoint returns 1 beyond P1 too, so the far end needs its own check. For a segment
        // from (0, 0, 0) to (2, 0, 0) and p = (5, 4, 0), 25 >= 4 selects P1.
        if (Ortho::GetSqrDistance(foot, line.p0) >= line.SqrLength())
            return Ortho::GetSqrDistance(p, line.p1);
    }
    return Ortho::GetSqrDistance(p, foot);
}

double Ortho3d::Distance(const GPoint3d& p, const GLine3d& line, bool segment)
{
    return std::sqrt(SqrDistance(p, line, segment));
}

double Ortho3d::Distance(const GLine3d& a, const GLine3d& b, bool)
{
    GPoint3d ua, ub;
    a.DirectionVector(ua);
    b.DirectionVector(ub);
    const GPoint3d n = Ortho::CrossProduct(ua, ub);
    const double len = n.Length();
    if (!Ortho::IsZero(len))
        return std::fabs(Ortho::DotProduct(a.p0 - b.p0, n)) / len;
    // Parallel or degenerate: distance of a's start from the line through b.
    return Distance(a.p0, b, false);
}

bool Ortho3d::CalcViewMatrix(const GPoint3d* eye, GMatrix3d& view, GMatrix3d* inverse)
{
    const GPoint3d& e = eye[0];
    const GPoint3d& t = eye[1];
    const GPoint3d& up = eye[2];
    // An eye on its target has no viewing direction.
    if (Ortho::IsNearPoint3d(e, t))
        return false;

    const GPoint3d d = t - e;
    // Turning by -alpha about Z brings the viewing direction into the XZ plane; beta then adds
    // what its angle from +Z lacks to pi, which is -Z.
    const double alpha = Ortho::GetAngle(d.x, d.y);
    const GPoint3d dr = GMatrix3d().RotateZ(-alpha).Transform(d);
    const double beta = kPi - Ortho::GetAngle(dr.z, dr.x);

    view.Identity().MoveTo(-e.x, -e.y, -e.z).RotateZ(-alpha).RotateY(beta);
    // The view already sends the eye to the origin, so e + up comes out as the turned up vector.
    // gamma is its angle from +Y towards +X, and a turn about Z keeps the target on -Z.
    const GPoint3d u = view.Transform(e + up);
    const double gamma = Ortho::GetAngle(u.y, u.x);
    view.RotateZ(gamma);

    // Undoes the steps in reverse order with negated values, so no general matrix inversion is
    // needed.
    if (inverse)
        inverse->Identity().RotateZ(-gamma).RotateY(-beta).RotateZ(alpha).MoveTo(e.x, e.y, e.z);
    return true;
}
