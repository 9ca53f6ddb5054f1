// Polynomial roots, curve intersections and foot points on an ellipse.

#include "Ortho.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

double SignOf(double v) { return v < 0 ? -1.0 : 1.0; }

GPoint Turn(const GPoint& v, double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return GPoint(v.x * c - v.y * s, v.x * s + v.y * c);
}

// Keeps, in order, the points that accept() takes.
template <class Accept>
int Filter(GPoint* pts, int n, Accept accept)
{
    int k = 0;
    for (int i = 0; i < n; ++i) {
        if (accept(pts[i]))
            pts[k++] = pts[i];
    }
    return k;
}

// f(t) = c0 + c1 cos t + s1 sin t + c2 cos 2t + s2 sin 2t, a trigonometric
// polynomial of degree 2. The implicit equation of a conic along an ellipse and
// the derivative of the squared distance along an ellipse both take this form.
struct Trig2
{
    double c0, c1, s1, c2, s2;
    double operator()(double t) const
    {
        return c0 + c1 * std::cos(t) + s1 * std::sin(t) + c2 * std::cos(2 * t) + s2 * std::sin(2 * t);
    }
};

double Horner(const double* q, int deg, double x)
{
    double v = q[deg];
    for (int i = deg - 1; i >= 0; --i)
        v = v * x + q[i];
    return v;
}

// Root of a continuous function between a and b, whose values fa and fb have
// opposite signs, by bisection down to the resolution of doubles.
template <class F>
double Bisect(F f, double a, double b, double fa)
{
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (a + b);
        if (m <= std::min(a, b) || m >= std::max(a, b))
            break;
        const double fm = f(m);
        if (fm == 0)
            return m;
        if ((fm < 0) == (fa < 0)) {
            a = m;
            fa = fm;
        } else
            b = m;
    }
    return 0.5 * (a + b);
}

// Points in [lo, hi] where the polynomial of degree deg (leading coefficient
// not zero) changes sign, ascending. Between two sign changes of the derivative
// the polynomial is monotone, so each such piece holds at most one of them.
int SignChanges(const double* q, int deg, double lo, double hi, double* out)
{
    if (deg == 1) {
        const double r = -q[0] / q[1];
        if (r < lo || r > hi)
            return 0;
        out[0] = r;
        return 1;
    }
    double dq[4];
    for (int i = 0; i < deg; ++i)
        dq[i] = (i + 1) * q[i + 1];
    double pts[6];
    pts[0] = lo;
    const int nc = SignChanges(dq, deg - 1, lo, hi, pts + 1);
    pts[nc + 1] = hi;
    const auto p = [&](double x) { return Horner(q, deg, x); };
    int n = 0;
    for (int i = 0; i <= nc; ++i) {
        const double fa = p(pts[i]), fb = p(pts[i + 1]);
        if (fa == 0 && i > 0)
            continue;
        if (fa == 0 || fb == 0 || (fa < 0) == (fb < 0)) {
            if (fb == 0 && (i == nc || (p(pts[i + 2]) < 0) != (fa < 0)))
                out[n++] = pts[i + 1];
            continue;
        }
        out[n++] = Bisect(p, pts[i], pts[i + 1], fa);
    }
    return n;
}

// Parameters in [0, 2π) at which f changes sign, ascending from a start of the
// turn where |f| is large, followed by the local extrema where |f| stays within
// touch (touching zeros); at most 4 in all. Written as a quartic in s = tan(τ/2)
// with t = t0 + τ, whose critical points split the turn into monotone pieces.
int TrigRoots(const Trig2& f, double touch, double* ts)
{
    double t0 = 0.0, fmax = 0.0;
    for (int i = 0; i < 16; ++i) {
        const double t = i * (kPi / 8);
        if (std::fabs(f(t)) > fmax) {
            fmax = std::fabs(f(t));
            t0 = t - kPi;
        }
    }
    if (fmax == 0)
        return 0;
    const double a1 = f.c1 * std::cos(t0) + f.s1 * std::sin(t0);
    const double b1 = f.s1 * std::cos(t0) - f.c1 * std::sin(t0);
    const double a2 = f.c2 * std::cos(2 * t0) + f.s2 * std::sin(2 * t0);
    const double b2 = f.s2 * std::cos(2 * t0) - f.c2 * std::sin(2 * t0);
    // f(t0 + τ) (1 + s²)²; its leading coefficient is f(t0 + π), the largest sample.
    const double q[5] = {f.c0 + a1 + a2, 2 * b1 + 4 * b2, 2 * f.c0 - 6 * a2, 2 * b1 - 4 * b2, f.c0 - a1 + a2};
    double bound = 0.0;
    for (int i = 0; i < 4; ++i)
        bound = std::max(bound, std::fabs(q[i] / q[4]));
    bound += 1.0;
    double dq[4];
    for (int i = 0; i < 4; ++i)
        dq[i] = (i + 1) * q[i + 1];
    double crit[3];
    const int nc = SignChanges(dq, 3, -bound, bound, crit);
    double pts[5];
    pts[0] = -kPi;
    for (int i = 0; i < nc; ++i)
        pts[i + 1] = 2 * std::atan(crit[i]);
    pts[nc + 1] = kPi;
    const auto g = [&](double tau) { return f(t0 + tau); };
    double vals[5];
    for (int i = 0; i <= nc + 1; ++i)
        vals[i] = g(pts[i]);
    double taus[4];
    int n = 0;
    bool crossed[5] = {};
    for (int i = 0; i <= nc && n < 4; ++i) {
        const double fa = vals[i], fb = vals[i + 1];
        if (fa == 0 || fb == 0 || (fa < 0) == (fb < 0))
            continue;
        taus[n++] = Bisect(g, pts[i], pts[i + 1], fa);
        crossed[i] = crossed[i + 1] = true;
    }
    for (int i = 1; i <= nc && n < 4; ++i) {
        if (!crossed[i] && std::fabs(vals[i]) <= touch)
            taus[n++] = pts[i];
    }
    for (int i = 0; i < n; ++i)
        ts[i] = Ortho::angleIn2Pai(t0 + taus[i]);
    std::sort(ts, ts + n);
    return n;
}

int Copy(const GPoint* from, int n, GPoint* out)
{
    std::copy(from, from + n, out);
    return n;
}
} // namespace

// Scaled by the largest coefficient; when that is zero, by the largest magnitude.
int Ortho::QuadraticRoots(double a, double b, double c, double* roots)
{
    double m = std::max(a, std::max(b, c));
    if (IsZero(m))
        m = std::max(std::fabs(a), std::max(std::fabs(b), std::fabs(c)));
    if (IsZero(m))
        return 0;
    a /= m;
    b /= m;
    c /= m;
    double d = b * b - 4 * a * c;
    if (IsNearZero(d))
        d = 0.0;
    if (d < 0)
        return 0;
    const double q = -(b + SignOf(b) * std::sqrt(d)) / 2;
    int n = 0;
    if (!IsZero(a))
        roots[n++] = q / a;
    if (!IsZero(q))
        roots[n++] = c / q;
    return n;
}

int Ortho::CubicRoots(double a, double b, double c, double d, double* roots)
{
    if (IsZero(a))
        return 0;
    const double s = b / (3 * a);
    const double q = ((c / a - 2 * s * s) * s - d / a) / 2;
    const double p = s * s - c / (3 * a);
    double delta = q * q - p * p * p;
    double scale = std::max(std::fabs(q * q), std::fabs(p * p * p));
    if (scale > GetValueZero())
        delta /= scale;
    else
        scale = 1.0;
    if (IsZero(delta)) {
        const double u = std::cbrt(q);
        roots[0] = 2 * u - s;
        roots[1] = -u - s;
        return 2;
    }
    if (delta > 0) {
        const double w = q + SignOf(q) * std::sqrt(delta * scale);
        const double v = std::cbrt(w);
        roots[0] = p / v + v - s;
        return 1;
    }
    const double m = 2 * std::sqrt(p);
    double phi = 0.0;
    if (!IsZero(m * p / 2))
        phi = std::acos(std::clamp(q / (p * std::sqrt(p)), -1.0, 1.0));
    roots[0] = m * std::cos(phi / 3) - s;
    roots[1] = m * std::cos((phi + 2 * kPi) / 3) - s;
    roots[2] = m * std::cos((phi + 4 * kPi) / 3) - s;
    return 3;
}

// Ferrari's method. When no resolvent root gives a positive R^2 (the quartic is
// a quadratic in x + c3/4, as for x^4 + x^2 or (x - 1)^4), the largest resolvent
// root is taken with R = 0 and T = sqrt(y^2/4 - c0).
int Ortho::QuarticRoots(double c3, double c2, double c1, double c0, double* roots)
{
    double ys[3];
    const int ny = CubicRoots(1.0, -c2, c1 * c3 - 4 * c0, 4 * c2 * c0 - c3 * c3 * c0 - c1 * c1, ys);
    double y = 0.0, R = 0.0, T = 0.0;
    bool found = false;
    for (int i = 0; i < ny && !found; ++i) {
        const double r2 = c3 * c3 / 4 + ys[i] - c2;
        if (r2 > GetValueZero()) {
            y = ys[i];
            R = std::sqrt(r2);
            T = (y * c3 / 2 - c1) / (2 * R);
            found = true;
        }
    }
    if (!found) {
        if (ny == 0)
            return 0;
        y = *std::max_element(ys, ys + ny);
        const double scale = std::max({1.0, std::fabs(y), std::fabs(c2), c3 * c3 / 4});
        if (c3 * c3 / 4 + y - c2 < -GetValueNearZero() * scale)
            return 0;
        const double t2 = y * y / 4 - c0;
        if (t2 < -GetValueNearZero() * std::max({1.0, y * y / 4, std::fabs(c0)}))
            return 0;
        T = std::sqrt(std::max(0.0, t2));
    }
    int n = 0;
    const double quads[2][2] = {{c3 / 2 + R, y / 2 + T}, {c3 / 2 - R, y / 2 - T}};
    for (const auto& qd : quads) {
        const double m = std::max(1.0, std::max(qd[0], qd[1]));
        n += QuadraticRoots(1.0 / m, qd[0] / m, qd[1] / m, roots + n);
    }
    return n;
}

int Ortho::Intersect(const GArc& a, const GCircle& c, GPoint* out)
{
    GPoint x[2];
    const int n = Intersect(static_cast<const GCircle&>(a), c, x);
    if (n == 0)
        return 0;
    return Copy(x, Filter(x, n, [&a](const GPoint& p) { return a.PtInArc(p); }), out);
}

int Ortho::Intersect(const GArc& a, const GArc& b, GPoint* out)
{
    GPoint x[2];
    const int n = Intersect(static_cast<const GCircle&>(a), static_cast<const GCircle&>(b), x);
    if (n == 0)
        return 0;
    const int k = Filter(x, n, [&](const GPoint& p) { return a.PtInArc(p) && b.PtInArc(p); });
    return Copy(x, k, out);
}

int Ortho::Intersect(const GArc& a, const GLine& l, GPoint* out)
{
    GPoint x[2];
    const int n = Intersect(static_cast<const GCircle&>(a), l, x);
    if (n == 0)
        return 0;
    const int k = Filter(x, n, [&](const GPoint& p) { return a.PtInArc(p) && PtInLine(l.p0, l.p1, p) != 0; });
    return Copy(x, k, out);
}

int Ortho::Intersect(const GEllipse& e, const GLine& l, GPoint* out)
{
    const auto toUnit = [&e](const GPoint& p) {
        GPoint q(p.x - e.pt.x, p.y - e.pt.y);
        if (!IsZero(e.angle))
            q = Turn(q, -e.angle);
        return GPoint(q.x / e.rx, q.y / e.ry);
    };
    const GPoint p0 = toUnit(l.p0), p1 = toUnit(l.p1);
    GPoint f;
    if (!FootPoint(p0, p1, GPoint(0, 0), &f))
        return 0;
    const double q = 1 - (f.x * f.x + f.y * f.y);
    if (q < 0)
        return 0;
    const double s = std::sqrt(q);
    const GPoint u = (p1 - p0).GetUnit();
    const GPoint pts[2] = {GPoint(f.x - s * u.x, f.y - s * u.y), GPoint(f.x + s * u.x, f.y + s * u.y)};
    for (int i = 0; i < 2; ++i) {
        GPoint r(pts[i].x * e.rx, pts[i].y * e.ry);
        if (!IsZero(e.angle))
            r = Turn(r, e.angle);
        out[i] = GPoint(r.x + e.pt.x, r.y + e.pt.y);
    }
    return 2;
}

// The implicit equation of e2, |M (p - c2)|² - 1 with M scaling e2 to the unit
// circle, is a trigonometric polynomial of degree 2 along e1's parameter; its
// sign changes are the crossings and its zeros at local extrema the touching points.
int Ortho::Intersect(const GEllipse& e1, const GEllipse& e2, GPoint* out)
{
    GRect r1, r2;
    EllipseRect(e1, &r1);
    EllipseRect(e2, &r2);
    if (r1.p1.x < r2.p0.x || r2.p1.x < r1.p0.x || r1.p1.y < r2.p0.y || r2.p1.y < r1.p0.y)
        return 0;
    if (IsZero(e1.rx) || IsZero(e1.ry) || IsZero(e2.rx) || IsZero(e2.ry))
        return 0;
    const GPoint d = Turn(GPoint(e1.pt.x - e2.pt.x, e1.pt.y - e2.pt.y), -e2.angle);
    const double phi = e1.angle - e2.angle;
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double u0 = d.x / e2.rx, uc = e1.rx * cp / e2.rx, us = -e1.ry * sp / e2.rx;
    const double v0 = d.y / e2.ry, vc = e1.rx * sp / e2.ry, vs = e1.ry * cp / e2.ry;
    const Trig2 f{u0 * u0 + v0 * v0 + (uc * uc + us * us + vc * vc + vs * vs) / 2 - 1,
                  2 * (u0 * uc + v0 * vc), 2 * (u0 * us + v0 * vs),
                  (uc * uc - us * us + vc * vc - vs * vs) / 2, uc * us + vc * vs};
    double ts[4];
    const int n = TrigRoots(f, 1e-10, ts);
    for (int i = 0; i < n; ++i)
        EllipsePoint(e1, ts[i], &out[i]);
    return n;
}

int Ortho::Intersect(const GEllipse& e, const GCircle& c, GPoint* out)
{
    return Intersect(e, GEllipse(c.pt, c.r, c.r, 0.0), out);
}

int Ortho::Intersect(const GEllipse& e, const GArc& a, GPoint* out)
{
    GPoint x[4];
    const int n = Intersect(e, GEllipse(a.pt, a.r, a.r, 0.0), x);
    return Copy(x, Filter(x, n, [&a](const GPoint& p) { return a.PtInArc(p); }), out);
}

int Ortho::Intersect(const GEllipseArc& a, const GLine& l, GPoint* out)
{
    GPoint x[2];
    const int n = Intersect(static_cast<const GEllipse&>(a), l, x);
    const int k = Filter(x, n, [&](const GPoint& p) { return a.PtInArc(p) && PtInLine(l.p0, l.p1, p) != 0; });
    return Copy(x, k, out);
}

int Ortho::Intersect(const GEllipseArc& a, const GCircle& c, GPoint* out)
{
    GPoint x[4];
    const int n = Intersect(static_cast<const GEllipse&>(a), GEllipse(c.pt, c.r, c.r, 0.0), x);
    return Copy(x, Filter(x, n, [&a](const GPoint& p) { return a.PtInArc(p); }), out);
}

int Ortho::Intersect(const GEllipseArc& a, const GArc& b, GPoint* out)
{
    GPoint x[4];
    const int n = Intersect(static_cast<const GEllipse&>(a), GEllipse(b.pt, b.r, b.r, 0.0), x);
    return Copy(x, Filter(x, n, [&](const GPoint& p) { return a.PtInArc(p) && b.PtInArc(p); }), out);
}

int Ortho::Intersect(const GEllipseArc& a, const GEllipse& e, GPoint* out)
{
    GPoint x[4];
    const int n = Intersect(static_cast<const GEllipse&>(a), e, x);
    return Copy(x, Filter(x, n, [&a](const GPoint& p) { return a.PtInArc(p); }), out);
}

int Ortho::Intersect(const GEllipseArc& a, const GEllipseArc& b, GPoint* out)
{
    GPoint x[4];
    const int n = Intersect(static_cast<const GEllipse&>(a), static_cast<const GEllipse&>(b), x);
    return Copy(x, Filter(x, n, [&](const GPoint& p) { return a.PtInArc(p) && b.PtInArc(p); }), out);
}

// The feet are the zeros of the derivative of the squared distance along the
// parameter, (b² - a²) sin t cos t + a x sin t - b y cos t; the nearest comes first.
int Ortho::EllipseFootPoint(const GEllipse& e, const GPoint& p, GPoint* out)
{
    if (IsNearZero(e.rx - e.ry)) {
        const double al = GetAngle(e.pt, p);
        out[0] = GPoint(e.pt.x + e.rx * std::cos(al), e.pt.y + e.ry * std::sin(al));
        return 1;
    }
    GPoint q(p.x - e.pt.x, p.y - e.pt.y);
    if (!IsZero(e.angle))
        q = Turn(q, -e.angle);
    const double a = e.rx, b = e.ry;
    const Trig2 f{0.0, -b * q.y, a * q.x, 0.0, (b * b - a * a) / 2};
    double ts[4];
    // Touching zeros of the derivative are where two feet merge (p on the evolute).
    const int n = TrigRoots(f, 1e-12 * std::max(a * a, b * b), ts);
    for (int i = 0; i < n; ++i)
        EllipsePoint(e, ts[i], &out[i]);
    std::sort(out, out + n,
              [&p](const GPoint& l, const GPoint& r) { return GetDistance(p, l) < GetDistance(p, r); });
    return n;
}
