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

// Whether p repeats one of the first n points: a repeated root of the quartic
// gives the same candidates again, which must not crowd out the others.
bool Repeats(const GPoint* pts, int n, const GPoint& p, double tol)
{
    for (int i = 0; i < n; ++i) {
        if (std::fabs(pts[i].x - p.x) <= tol && std::fabs(pts[i].y - p.y) <= tol)
            return true;
    }
    return false;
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

int Ortho::Intersect(const GEllipse& e1, const GEllipse& e2, GPoint* out)
{
    GRect r1, r2;
    EllipseRect(e1, &r1);
    EllipseRect(e2, &r2);
    if (r1.p1.x < r2.p0.x || r2.p1.x < r1.p0.x || r1.p1.y < r2.p0.y || r2.p1.y < r1.p0.y)
        return 0;
    const double a1 = e1.rx, b1 = e1.ry;
    const double K = a1 * a1, J = b1 * b1;
    if (IsZero(K) || IsZero(J))
        return 0;
    const bool turned = !IsZero(e1.angle);
    GPoint hk(e2.pt.x - e1.pt.x, e2.pt.y - e1.pt.y);
    if (turned)
        hk = Turn(hk, -e1.angle);
    const double h = hk.x, k = hk.y;
    const double a2 = e2.rx, b2 = e2.ry, phi = e2.angle - e1.angle;
    double A, B, C, D, E, F;
    if (IsZero(phi)) {
        A = b2 * b2;
        B = 0.0;
        C = a2 * a2;
        D = -h * b2 * b2;
        E = -k * a2 * a2;
        F = h * h * b2 * b2 + k * k * a2 * a2 - a2 * a2 * b2 * b2;
    } else {
        const double c = std::cos(-phi), s = std::sin(-phi);
        B = (a2 - b2) * (a2 + b2) * c * s;
        A = c * c * b2 * b2 + s * s * a2 * a2;
        C = s * s * b2 * b2 + c * c * a2 * a2;
        D = -(B * k + A * h);
        E = -(B * h + C * k);
        F = 2 * B * h * k + A * h * h + C * k * k - a2 * a2 * b2 * b2;
    }
    if (std::fabs(F) > GetValueNearZero()) {
        A /= F;
        B /= F;
        C /= F;
        D /= F;
        E /= F;
        F = 1.0;
    }
    const double N = A * K - C * J, P = 2 * K * D, Q = (C * J + F) * K, G = 4 * J * K;
    const double q4 = G * B * B + N * N;
    const double q3 = 2 * G * B * E + 2 * N * P;
    const double q2 = 2 * N * Q + P * P - (K * B * B - E * E) * G;
    const double q1 = 2 * P * Q - 2 * G * K * B * E;
    const double q0 = Q * Q - G * K * E * E;
    double xs[4];
    int nx;
    if (IsNearZero(q4))
        nx = IsNearZero(q3) ? QuadraticRoots(q2, q1, q0, xs) : CubicRoots(q3, q2, q1, q0, xs);
    else
        nx = QuarticRoots(q3 / q4, q2 / q4, q1 / q4, q0 / q4, xs);
    const auto onSecond = [&](double x, double y) {
        return std::fabs(A * x * x + 2 * B * x * y + C * y * y + 2 * D * x + 2 * E * y + F) < 1e-6;
    };
    GPoint found[4];
    int n = 0;
    const double tol = 1e-6 * std::max({1.0, std::fabs(a1), std::fabs(b1)});
    for (int i = 0; i < nx && n < 4; ++i) {
        const double x = xs[i];
        const double y2 = (J / K) * (a1 + x) * (a1 - x);
        double ys[2];
        int ny = 0;
        if (IsNearZero(y2))
            ys[ny++] = 0.0;
        else if (y2 > 0) {
            ys[ny++] = std::sqrt(y2);
            ys[ny++] = -std::sqrt(y2);
        }
        for (int j = 0; j < ny && n < 4; ++j) {
            if (onSecond(x, ys[j]) && !Repeats(found, n, GPoint(x, ys[j]), tol))
                found[n++] = GPoint(x, ys[j]);
        }
    }
    for (int i = 0; i < n; ++i) {
        GPoint p = found[i];
        if (turned)
            p = Turn(p, e1.angle);
        out[i] = GPoint(p.x + e1.pt.x, p.y + e1.pt.y);
    }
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

int Ortho::EllipseFootPoint(const GEllipse& e, const GPoint& p, GPoint* out)
{
    if (IsNearZero(e.rx - e.ry)) {
        const double al = GetAngle(e.pt, p);
        out[0] = GPoint(e.pt.x + e.rx * std::cos(al), e.pt.y + e.ry * std::sin(al));
        return 1;
    }
    const bool turned = !IsZero(e.angle);
    GPoint d(p.x - e.pt.x, p.y - e.pt.y);
    if (turned)
        d = Turn(d, -e.angle);
    const double x = d.x, y = d.y, a = e.rx, b = e.ry;
    const double w = x * a / (a * a - b * b), m = y * b / (a * a - b * b);
    double ts[4];
    const int nt = QuarticRoots(-2 * w, m * m + w * w - 1, 2 * w, -w * w, ts);
    GPoint found[4];
    int n = 0;
    const double tol = 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)});
    for (int i = 0; i < nt && n < 4; ++i) {
        const double X = a * ts[i];
        const double Y2 = b * b * (a + X) * (a - X) / (a * a);
        double ys[2];
        int ny = 0;
        if (IsNearZero(Y2))
            ys[ny++] = 0.0;
        else if (Y2 > 0) {
            ys[ny++] = std::sqrt(Y2);
            ys[ny++] = -std::sqrt(Y2);
        }
        for (int j = 0; j < ny && n < 4; ++j) {
            const double Y = ys[j];
            if (std::fabs(Y * a * a * (x - X) - (y - Y) * X * b * b) < 0.001 &&
                !Repeats(found, n, GPoint(X, Y), tol))
                found[n++] = GPoint(X, Y);
        }
    }
    for (int i = 0; i < n; ++i) {
        GPoint q = found[i];
        if (turned)
            q = Turn(q, e.angle);
        out[i] = GPoint(q.x + e.pt.x, q.y + e.pt.y);
    }
    return n;
}
