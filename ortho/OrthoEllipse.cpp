// Ellipses and elliptic arcs: points, parameters, tangents, areas, fitting and
// affine transformation.

#include "Ortho.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Works on ellipses by moving points into a frame centred on the ellipse and aligned with its
// axes, doing the sums there and moving results back. Arc angles are eccentric parameters, not ray
// directions, and conversions between the two divide by the radii, hence the checks for vanishing
// radii. Fitting solves linear equations for a conic and reads centre, axes and angle from it. The
// affine transformation uses that fit on the image of the ellipse's bounding box, and elliptic
// arcs then recompute their parameters from their transformed end points.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

bool Turned(const GEllipse& e) { return !Ortho::IsZero(e.angle); }

// p in the ellipse's frame: relative to the centre, turned by -Angle.
GPoint ToLocal(const GEllipse& e, const GPoint& p)
{
    const double dx = p.x - e.pt.x, dy = p.y - e.pt.y;
    // Without a turn the coordinates are passed through without any rounding from sine and cosine.
    if (!Turned(e))
        return GPoint(dx, dy);
    const double c = std::cos(e.angle), s = std::sin(e.angle);
    return GPoint(dx * c + dy * s, dy * c - dx * s);
}

GPoint FromLocal(const GEllipse& e, const GPoint& q)
{
    if (!Turned(e))
        return GPoint(q.x + e.pt.x, q.y + e.pt.y);
    const double c = std::cos(e.angle), s = std::sin(e.angle);
    return GPoint(q.x * c - q.y * s + e.pt.x, q.x * s + q.y * c + e.pt.y);
}

// Turns a vector about the origin; callers add the centre themselves.
GPoint Turn(const GPoint& v, double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return GPoint(v.x * c - v.y * s, v.x * s + v.y * c);
}

// Guards the divisions by rx and ry; one vanishing radius is enough.
bool Flat(const GEllipse& e) { return Ortho::IsZero(e.rx) || Ortho::IsZero(e.ry); }
} // namespace

// The parameter t is not the direction of the point. With radii 4 and 2, no turn and t = pi/4 the
// point is (2.83, 1.41) from the centre, seen at about 26.6 degrees.
void Ortho::EllipsePoint(const GEllipse& e, double t, GPoint* out)
{
    *out = FromLocal(e, GPoint(e.rx * std::cos(t), e.ry * std::sin(t)));
}

// Inverse of EllipsePoint: dividing by the radii makes the ellipse a unit circle, where the
// parameter is the plain angle. A point off the ellipse gets the parameter of its ray from the
// centre. Flat ellipses fall back to the direction itself.
void Ortho::EllipseArcAngle(const GEllipse& e, const GPoint& p, double* t)
{
    if (Flat(e)) {
        *t = GetAngle(e.pt, p);
        return;
    }
    const GPoint q = ToLocal(e, p);
    *t = GetAngle(q.x / e.rx, q.y / e.ry);
}

// Finds the two points where the tangent runs in the given direction, which is measured in the
// outer frame and so first reduced by the ellipse's angle.
void Ortho::EllipseTangent(const GEllipse& e, double direction, GPoint* out)
{
    const double theta = direction - e.angle;
    const double c = std::cos(theta), s = std::sin(theta);
    // A direction along the second axis has no finite slope, so the contact points are taken
    // straight from the ends of the first axis.
    if (IsZero(c)) {
        out[0] = GPoint(-e.rx, 0);
        out[1] = GPoint(e.rx, 0);
    } else if (IsZero(s)) {
        out[0] = GPoint(0, -e.ry);
        out[1] = GPoint(0, e.ry);
    } else {
        const double m = s / c;
        // With radii 4 and 3 and slope 1, l is 5 and the first point (-3.2, 1.8); it satisfies
        // 10.24/16 + 3.24/9 = 1.
        const double l = std::sqrt(m * m * e.rx * e.rx + e.ry * e.ry);
        out[0] = GPoint(-m * e.rx * e.rx / l, e.ry * e.ry / l);
        out[1] = GPoint(m * e.rx * e.rx / l, -e.ry * e.ry / l);
    }
    out[0] = FromLocal(e, out[0]);
    out[1] = FromLocal(e, out[1]);
}

bool Ortho::EllipseTangent(const GEllipse& e, const GPoint& p, GPoint* out)
{
    if (Flat(e))
        return false;
    const GPoint q = ToLocal(e, p);
    GPoint t[2];
    // Scaling keeps tangents tangent, so the contact points are found on the unit circle and
    // scaled back.
    if (!Tangent(GCircle(GPoint(0, 0), 1), GPoint(q.x / e.rx, q.y / e.ry), t))
        return false;
    for (int k = 0; k < 2; ++k)
        out[k] = FromLocal(e, GPoint(t[k].x * e.rx, t[k].y * e.ry));
    return true;
}

void Ortho::EllipseRect(const GEllipse& e, GRect* out)
{
    GPoint v[2], h[2];
    // Vertical tangents touch at the least and greatest x, horizontal ones at the least and
    // greatest y; these four points span the upright rectangle.
    EllipseTangent(e, kPi / 2, v);
    EllipseTangent(e, 0.0, h);
    GRect r;
    r.SetInvalidRect();
    r.Expand(v[0]).Expand(v[1]).Expand(h[0]).Expand(h[1]);
    *out = r;
}

double Ortho::GetDistance(const GEllipse& e, const GPoint& p)
{
    if (IsZero(e.ry))
        return GetDistance(e.pt, p);
    const GPoint q = ToLocal(e, p);
    // Scaling y by rx/ry gives the parameter where the ray from the centre through p meets the
    // ellipse, so the distance is measured along that ray.
    const double t = GetAngle(q.x, q.y * (e.rx / e.ry));
    return GetDistance(q, GPoint(e.rx * std::cos(t), e.ry * std::sin(t)));
}

namespace {
// Axes and angle of the quadratic form A x^2 + 2B xy + D y^2; false when an axis vanishes.
bool FormAxes(double A, double B, double D, double k, GEllipse* out)
{
    // This angle makes the mixed term vanish, leaving e1 and e2 as the coefficients along the
    // axes. For x^2 + 4y^2 = 16 the angle is pi/2, e1 = 4 and e2 = 1, so rx = 2 and ry = 4: the
    // first axis need not be the longer one.
    const double angle = 0.5 * std::atan2(2 * B, A - D);
    const double c = std::cos(angle), s = std::sin(angle);
    const double e1 = A * c * c + 2 * B * s * c + D * s * s;
    const double e2 = A * s * s - 2 * B * s * c + D * c * c;
    if (Ortho::IsNearZero(e1) || Ortho::IsNearZero(e2))
        return false;
    out->angle = angle;
    // The absolute value hides a wrong sign, so a caller that must reject other conics has to
    // check signs itself.
    out->rx = std::sqrt(std::fabs(k / e1));
    out->ry = std::sqrt(std::fabs(k / e2));
    return true;
}
} // namespace

// Fits the ellipse that touches the parallelogram's sides at their midpoints. Three corners are
// read and the fourth follows from them.
bool Ortho::Parallelogram(const GPoint* corners, GEllipse* out)
{
    const GPoint& p0 = corners[0];
    const GPoint& p1 = corners[1];
    const GPoint& p2 = corners[2];
    const GPoint c((p0.x + p2.x) / 2, (p0.y + p2.y) / 2);
    const GPoint p3 = p0 + p2 - p1;
    // Two side midpoints and a point on the diagonal determine the form about the centre. The
    // factor 1/sqrt(2) holds for a square and its inscribed circle, where (1,1) becomes
    // (0.71,0.71), and affine maps preserve it.
    const GPoint q[3] = {GPoint((p0.x + p1.x) / 2 - c.x, (p0.y + p1.y) / 2 - c.y),
                         GPoint((p1.x + p2.x) / 2 - c.x, (p1.y + p2.y) / 2 - c.y),
                         GPoint((p3.x - c.x) / std::sqrt(2.0), (p3.y - c.y) / std::sqrt(2.0))};
    // The centre is stored before the solve, so it is set even when the fit then returns false.
    out->pt = c;
    double a[12];
    for (int i = 0; i < 3; ++i) {
        a[i * 4 + 0] = q[i].x * q[i].x;
        a[i * 4 + 1] = 2 * q[i].x * q[i].y;
        a[i * 4 + 2] = q[i].y * q[i].y;
        a[i * 4 + 3] = -1.0;
    }
    int perm[3];
    if (!GaussJordan(a, perm, 3, 4))
        return false;
    const double A = a[3], B = a[7], D = a[11];
    // Nearly dependent points can pass the solve and still leave infinite or NaN coefficients.
    if (!std::isfinite(A) || !std::isfinite(B) || !std::isfinite(D))
        return false;
    GEllipse r(c, 0, 0, 0);
    if (!FormAxes(A, B, D, 1.0, &r))
        return false;
    *out = r;
    return true;
}

// The points are moved by the centre of their extent, which lies inside any
// ellipse through them, so the conic's constant there is not zero. The radii
// take the conic's value at the centre into account; a conic that is no
// ellipse gives false.
bool Ortho::Ellipse5P(const GPoint* points, GEllipse* out)
{
    GRect ext;
    ext.SetInvalidRect();
    for (int i = 0; i < 5; ++i)
        ext.Expand(points[i]);
    const GPoint ref = ext.Center();
    double a[30];
    for (int i = 0; i < 5; ++i) {
        const double x = points[i].x - ref.x, y = points[i].y - ref.y;
        const double row[6] = {x * x, 2 * x * y, y * y, 2 * x, 2 * y, -1.0};
        std::copy(row, row + 6, a + i * 6);
    }
    int perm[5];
    if (!GaussJordan(a, perm, 5, 6))
        return false;
    const double A = a[5], B = a[11], D = a[17], E = a[23], F = a[29];
    // A positive determinant marks an ellipse; zero means a parabola and negative a hyperbola.
    // Writing the test as a negated comparison below rejects NaN too.
    const double det = A * D - B * B;
    if (!std::isfinite(A) || !std::isfinite(B) || !std::isfinite(D) || !std::isfinite(E) ||
        !std::isfinite(F) || !(det > 0))
        return false;
    // Centre from [A B; B D] c = -(E, F).
    const double cx = (-E * D + F * B) / det;
    const double cy = (-F * A + E * B) / det;
    // At the centre the conic reads u^T M u = -k.
    const double k = -(1.0 + E * cx + F * cy);
    // The solve ran on shifted points, so the shift is added back to the centre.
    GEllipse r(GPoint(cx + ref.x, cy + ref.y), 0, 0, 0);
    if (!FormAxes(A, B, D, k, &r))
        return false;
    // An ellipse needs the form and the constant of opposite signs.
    if (!(k * A > 0) || !std::isfinite(r.rx) || !std::isfinite(r.ry))
        return false;
    *out = r;
    return true;
}

// Takes two ray directions and returns the arc between them in parameters. With radii 4 and 2,
// direction pi/4 becomes atan2(2, 1), about 63.4 degrees. If the second parameter is below the
// first, the sweep is negative and the arc runs clockwise.
GEllipseArc Ortho::GetEllipseArc(const GEllipse& e, double a, double b)
{
    // The ray in direction a (from the first axis) meets the ellipse where its
    // eccentric parameter is atan2(sin a / Ry, cos a / Rx).
    const auto param = [&e](double dir) {
        if (IsZero(e.rx) || IsZero(e.ry))
            return dir;
        const double t = std::atan2(std::sin(dir) / e.ry, std::cos(dir) / e.rx);
        return GetAngle(std::cos(t + e.angle), std::sin(t + e.angle)) - e.angle;
    };
    const double ta = param(a), tb = param(b);
    return GEllipseArc(e.pt, e.rx, e.ry, e.angle, ta, tb - ta);
}

void GEllipse::GetArea(GRectangle* out) const
{
    // The rectangle is given by its corner at (-rx, -ry), turned with the ellipse, and not by its
    // centre.
    const GPoint corner = Turn(GPoint(-rx, -ry), angle);
    *out = GRectangle(GPoint(pt.x + corner.x, pt.y + corner.y), 2 * rx, 2 * ry, angle);
}

bool GEllipse::Contains(const GPoint& p) const
{
    if (Flat(*this))
        return false;
    const GPoint q = ToLocal(*this, p);
    const double w = (q.y / ry) * (q.y / ry) + (q.x / rx) * (q.x / rx) - 1;
    // Points on the outline count as contained, within the tolerance.
    return w < 0 || Ortho::IsZero(w);
}

void GEllipse::TransformedBy(const GMatrix2d& m)
{
    GRectangle box;
    GetArea(&box);
    GPoint q[4];
    box.GetPoints(q);
    // Three corners suffice, because an affine image of a rectangle is a parallelogram.
    for (int i = 0; i < 3; ++i)
        q[i] = m.Transform(q[i]);
    const GPoint centre = m.Transform(pt);
    const double side1 = Ortho::GetSqrDistance(q[0], q[1]);
    const double side2 = Ortho::GetSqrDistance(q[1], q[2]);
    const double dot = (q[0].x - q[1].x) * (q[2].x - q[1].x) + (q[0].y - q[1].y) * (q[2].y - q[1].y);
    // A square image means the result is a circle, whose axes have no direction of their own, so
    // the angle is set to 0.
    if (!Ortho::IsZero(side1) && Ortho::IsNear(side1, side2) && Ortho::IsNearZero(dot)) {
        pt = centre;
        rx = ry = std::sqrt(side1) / 2;
        angle = 0.0;
        return;
    }
    // Only a similarity (equal and perpendicular rows) keeps the axes perpendicular.
    const double sx = m.ScaleX(), sy = m.ScaleY();
    // The dot product of the rows is divided by the scales, so that large factors do not make
    // perpendicular rows look skewed.
    const bool similar = Ortho::IsNearZero(sx - sy) &&
                         Ortho::IsNearZero((m.m00 * m.m10 + m.m01 * m.m11) / std::max(1.0, sx * sy));
    GEllipse fitted;
    if (similar || !Ortho::Parallelogram(q, &fitted)) {
        // Both axis ends are mapped from the old centre, radii and angle, so the members may be
        // changed only after this.
        const GPoint a1 = m.Transform(GPoint(pt.x + rx * std::cos(angle), pt.y + rx * std::sin(angle)));
        const GPoint a2 = m.Transform(GPoint(pt.x - ry * std::sin(angle), pt.y + ry * std::cos(angle)));
        const double s1 = Ortho::GetDistance(a1, centre), s2 = Ortho::GetDistance(a2, centre);
        // An axis that collapses to nothing leaves the ellipse as it was.
        if (Ortho::IsZero(s1) || Ortho::IsZero(s2))
            return;
        pt = centre;
        rx = s1;
        ry = s2;
        angle = Ortho::GetAngle(centre, a1);
        return;
    }
    // Relabel the axes so that the first one points to the image of the old first axis end.
    const GPoint mid((q[1].x + q[2].x) / 2, (q[1].y + q[2].y) / 2);
    const double c = std::cos(fitted.angle), s = std::sin(fitted.angle);
    const GPoint& fc = fitted.pt;
    // h0 to h3 measure from mid to the four axis ends, a quarter turn apart, and k becomes the
    // number of quarter turns to add. With fitted radii 2 and 4, angle 0 and mid at the end of the
    // second axis, k is 1: the radii swap to 4 and 2 and the angle becomes pi/2.
    const double h0 = Ortho::GetDistance(mid, GPoint(fc.x + fitted.rx * c, fc.y + fitted.rx * s));
    const double h1 = Ortho::GetDistance(mid, GPoint(fc.x - fitted.ry * s, fc.y + fitted.ry * c));
    const double h2 = Ortho::GetDistance(mid, GPoint(fc.x - fitted.rx * c, fc.y - fitted.rx * s));
    const double h3 = Ortho::GetDistance(mid, GPoint(fc.x + fitted.ry * s, fc.y - fitted.ry * c));
    int k;
    if (h3 < h0 && h3 < h1 && h3 < h2)
        k = 3;
    else if (h2 < std::min(h0, h1))
        k = 2;
    else if (h0 > h1)
        k = 1;
    else
        k = 0;
    pt = fc;
    if (k == 1 || k == 3) {
        rx = fitted.ry;
        ry = fitted.rx;
        angle = fitted.angle + (k == 1 ? kPi / 2 : 1.5 * kPi);
    } else {
        rx = fitted.rx;
        ry = fitted.ry;
        angle = fitted.angle + (k == 2 ? kPi : 0.0);
    }
    angle = Ortho::Round2Pai(angle);
}

void GEllipseArc::GetPoints(GPoint* start, GPoint* end) const
{
    Ortho::EllipsePoint(*this, startAngle, start);
    Ortho::EllipsePoint(*this, startAngle + centerAngle, end);
}

// Tests the parameter of p's ray, not whether p lies on the curve. The ends go through the same
// conversion as p, so that all three angles are comparable.
bool GEllipseArc::PtInArc(const GPoint& p) const
{
    if (Flat(*this))
        return false;
    // The ends of a full turn coincide and could not tell inside from outside.
    if (std::fabs(centerAngle) >= kTwoPi)
        return true;
    GPoint s, e;
    GetPoints(&s, &e);
    double tp, ts, te;
    Ortho::EllipseArcAngle(*this, p, &tp);
    Ortho::EllipseArcAngle(*this, s, &ts);
    Ortho::EllipseArcAngle(*this, e, &te);
    return Ortho::InsideAngle(tp, ts, te, IsCCW());
}

void GEllipseArc::GetArea(GRect* out) const
{
    GPoint s, e;
    GetPoints(&s, &e);
    GRect r(s, e);
    GPoint v[2], h[2];
    Ortho::EllipseTangent(*this, kPi / 2, v);
    Ortho::EllipseTangent(*this, 0.0, h);
    // The ends alone miss any bulge between them, so each extreme point of the full ellipse is
    // added if the arc passes it.
    for (const GPoint& t : {v[0], v[1], h[0], h[1]}) {
        if (PtInArc(t))
            r.Expand(t);
    }
    *out = r;
}

// Gives the box aligned with the ellipse's own axes, measured in the local frame and then turned.
// For radii 4 and 2 and parameters 0 to pi/2 it is 4 wide and 2 high.
void GEllipseArc::GetArea(GRectangle* out) const
{
    std::vector<GPoint> pts = {
        GPoint(rx * std::cos(startAngle), ry * std::sin(startAngle)),
        GPoint(rx * std::cos(startAngle + centerAngle), ry * std::sin(startAngle + centerAngle))};
    // The order matters: entry k is the ellipse point at parameter k * pi/2, which the loop tests.
    const GPoint axis[4] = {GPoint(rx, 0), GPoint(0, ry), GPoint(-rx, 0), GPoint(0, -ry)};
    for (int k = 0; k < 4; ++k) {
        if (AngleInArc(k * kPi / 2))
            pts.push_back(axis[k]);
    }
    double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (const GPoint& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const GPoint corner = Turn(GPoint(x0, y0), angle);
    *out = GRectangle(GPoint(pt.x + corner.x, pt.y + corner.y), x1 - x0, y1 - y0, angle);
}

// A full turn stays a full turn, run in the direction the image gives it.
void GEllipseArc::TransformedBy(const GMatrix2d& m)
{
    GPoint s, e;
    // The end points must be taken before the base class replaces the radii and angle they depend
    // on.
    GetPoints(&s, &e);
    GEllipse::TransformedBy(m);
    if (Flat(*this))
        return;
    // A mirroring matrix reverses the direction in which the arc runs.
    const bool ccw = (centerAngle >= 0) != m.TurnOver();
    const double oldSweep = centerAngle;
    double ts, te;
    Ortho::EllipseArcAngle(*this, m.Transform(s), &ts);
    Ortho::EllipseArcAngle(*this, m.Transform(e), &te);
    startAngle = ts;
    // Recomputing the sweep from coinciding ends would lose the full turn, so its size is kept and
    // just the sign is chosen.
    if (std::fabs(oldSweep) >= kTwoPi)
        centerAngle = ccw ? std::fabs(oldSweep) : -std::fabs(oldSweep);
    else
        centerAngle = Ortho::CenterAngle(ts, te, ccw);
}
