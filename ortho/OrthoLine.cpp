// Lines, circles, arcs, Bezier stepping and the natural spline.

#include "Ortho.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

double Sign(double v) { return v < 0 ? -1.0 : 1.0; }

// Side of p against the line: 0 on it, -1 left, 1 right.
int Side(const GPoint& p0, const GPoint& p1, const GPoint& p)
{
    const double d = Ortho::GetDist(p0, p1, p);
    if (std::fabs(d) < Ortho::GetValueNearZero())
        return 0;
    return d < 0 ? -1 : 1;
}

GPoint OnCircle(const GPoint& c, double r, double a)
{
    return GPoint(c.x + r * std::cos(a), c.y + r * std::sin(a));
}
} // namespace

// Gives a x + b y + c = 0 with (a, b) a unit normal to the right of p0 -> p1, so that putting a
// point in yields a signed distance. For (0,2) -> (4,2) the raw values 0, -4, 8 become 0, -1, 2.
void Ortho::LineEquation(const GPoint& p0, const GPoint& p1, double* a, double* b, double* c)
{
    double la = p1.y - p0.y;
    double lb = p0.x - p1.x;
    double lc = p0.y * p1.x - p0.x * p1.y;
    const double zero = GetValueZero();
    const bool za = std::fabs(la) < zero;
    const bool zb = std::fabs(lb) < zero;
    // Coinciding points leave no direction. All three become exactly 0, which FootPoint tests for
    // without a tolerance.
    if (za && zb) {
        la = lb = lc = 0.0;
    } else if (za) {
        // Near an axis the small coefficient is dropped, so the normal is exactly axis-parallel.
        // lc must be divided before lb is reduced to its sign.
        lc /= std::fabs(lb);
        la = 0.0;
        lb = Sign(lb);
    } else if (zb) {
        lc /= std::fabs(la);
        lb = 0.0;
        la = Sign(la);
    } else {
        const double len = std::sqrt(la * la + lb * lb);
        la /= len;
        lb /= len;
        lc /= len;
    }
    *a = la;
    *b = lb;
    *c = lc;
}

double Ortho::GetDist(const GPoint& p0, const GPoint& p1, const GPoint& p)
{
    double a, b, c;
    LineEquation(p0, p1, &a, &b, &c);
    return a * p.x + b * p.y + c;
}

double Ortho::GetDistance(const GPoint& p0, const GPoint& p1, const GPoint& p)
{
    return std::fabs(GetDist(p0, p1, p));
}

// Flips Side's sign: 1 when p lies left of p0 -> p1, -1 when right, 0 within the tolerance.
int Ortho::IsCCW(const GPoint& p0, const GPoint& p1, const GPoint& p) { return -Side(p0, p1, p); }

bool Ortho::FootPoint(const GPoint& p0, const GPoint& p1, const GPoint& p, GPoint* out)
{
    double a, b, c;
    LineEquation(p0, p1, &a, &b, &c);
    if (a == 0.0 && b == 0.0)
        return false;
    // d is signed along the normal (a, b), so stepping back by d times that normal lands on the
    // line from either side. The foot may lie beyond p0 or p1.
    const double d = a * p.x + b * p.y + c;
    *out = GPoint(p.x - d * a, p.y - d * b);
    return true;
}

bool Ortho::Intersection(const GPoint& p0, const GPoint& p1, const GPoint& q0, const GPoint& q1, GPoint* out)
{
    double a1, b1, c1, a2, b2, c2;
    LineEquation(p0, p1, &a1, &b1, &c1);
    LineEquation(q0, q1, &a2, &b2, &c2);
    // Both normals have unit length, so det is the sine of the angle between the lines and the
    // parallel test does not depend on how far apart the points are. A line of coinciding points
    // has a zero normal and fails here too.
    const double det = a1 * b2 - a2 * b1;
    if (std::fabs(det) < GetValueZero())
        return false;
    *out = GPoint((b1 * c2 - b2 * c1) / det, (a2 * c1 - a1 * c2) / det);
    return true;
}

// Each segment must have its ends on different sides of the other's line. An end exactly on the
// line has side 0, which differs from 1 and -1, so touching counts as meeting. Collinear segments
// give 0 throughout and return false, even when they overlap.
bool Ortho::Intersect(const GPoint& p0, const GPoint& p1, const GPoint& q0, const GPoint& q1)
{
    if (Side(p0, p1, q0) == Side(p0, p1, q1))
        return false;
    return Side(q0, q1, p0) != Side(q0, q1, p1);
}

// Places p along the segment: 1 near p0, 2 near p1, 3 strictly between, 0 outside. It compares
// just the coordinate in which the segment is longer and does not check that p is on the line;
// PtOnLine tests that first.
int Ortho::PtInLine(const GPoint& p0, const GPoint& p1, const GPoint& p)
{
    const bool useX = std::fabs(p1.x - p0.x) >= std::fabs(p1.y - p0.y);
    const double v = useX ? p.x : p.y;
    const double v0 = useX ? p0.x : p0.y;
    const double v1 = useX ? p1.x : p1.y;
    if (IsNear(v, v0))
        return 1;
    if (IsNear(v, v1))
        return 2;
    if (std::min(v0, v1) < v && v < std::max(v0, v1))
        return 3;
    return 0;
}

bool Ortho::PtOnLine(const GPoint& p0, const GPoint& p1, const GPoint& p, bool segment)
{
    if (!(std::fabs(GetDist(p0, p1, p)) < GetValueNearZero()))
        return false;
    return !segment || PtInLine(p0, p1, p) != 0;
}

namespace {
// One bit per side that p lies beyond: 1 and 2 for x, 4 and 8 for y. Points on the border get 0. A
// bit shared by both ends of a segment means it misses the rectangle.
int OutCode(const GRect& r, const GPoint& p)
{
    int code = 0;
    if (p.x < r.p0.x)
        code |= 1;
    else if (p.x > r.p1.x)
        code |= 2;
    if (p.y < r.p0.y)
        code |= 4;
    else if (p.y > r.p1.y)
        code |= 8;
    return code;
}
} // namespace

// Returns 0 when s is wholly inside, 1 when it was shortened, -1 when it misses r; out equals s in
// the first and last case. With r from (0,0) to (10,10), the segment (-5,5) to (5,5) has codes 1
// and 0, its start moves to (0,5), and the result is 1.
int Ortho::Clipping(const GRect& r, const GLine& s, GLine* out)
{
    *out = s;
    int c0 = OutCode(r, out->p0);
    int c1 = OutCode(r, out->p1);
    bool clipped = false;
    // Each pass moves one end onto one border, and an end can need an x and a y move, hence up to
    // four passes.
    for (int step = 0; step < 4; ++step) {
        if (c0 == 0 && c1 == 0) {
            if (!clipped)
                return 0;
            break;
        }
        if (c0 & c1) {
            *out = s;
            return -1;
        }
        const bool first = c0 != 0;
        GPoint& q = first ? out->p0 : out->p1;
        const GPoint& other = first ? out->p1 : out->p0;
        const int code = first ? c0 : c1;
        // The ends share no bit at this point, so the other end is not beyond the border being
        // cut. That keeps the divisor below, dx or dy, away from zero.
        const double dx = other.x - q.x, dy = other.y - q.y;
        if (code & 3) {
            const double x = (code & 1) ? r.p0.x : r.p1.x;
            q.y = q.y + (x - q.x) * dy / dx;
            q.x = x;
        } else {
            const double y = (code & 4) ? r.p0.y : r.p1.y;
            q.x = q.x + (y - q.y) * dx / dy;
            q.y = y;
        }
        clipped = true;
        (first ? c0 : c1) = OutCode(r, q);
    }
    return 1;
}

int GRect::Clipping(const GLine& s, GLine* out) const { return Ortho::Clipping(*this, s, out); }

bool GRectangle::Intersect(const GRect& r) const
{
    GPoint p[4];
    GetPoints(p);
    for (int i = 0; i < 4; ++i) {
        GLine part;
        // An edge wholly inside r gives 0 and a cut one gives 1, so the test has to be against -1.
        if (Ortho::Clipping(r, GLine(p[i], p[(i + 1) % 4]), &part) != -1)
            return true;
    }
    return false;
}

// Circles

int GCircle::FootPoint(const GPoint& p, GPoint* out) const
{
    const double d = Ortho::GetDistance(pt, p);
    // Every point of the circle is equally near its centre, so the one at angle 0 stands for them
    // all. Otherwise two feet on opposite sides are written, and for a positive r the first is the
    // one on p's side.
    if (Ortho::IsNearZero(d)) {
        out[0] = GPoint(pt.x + r, pt.y);
        return 1;
    }
    const double fx = r * (p.x - pt.x) / d, fy = r * (p.y - pt.y) / d;
    out[0] = GPoint(pt.x + fx, pt.y + fy);
    out[1] = GPoint(pt.x - fx, pt.y - fy);
    return 2;
}

double Ortho::Distance(const GCircle& c, const GPoint& p) { return std::fabs(GetDistance(c.pt, p) - c.r); }

// Radius, tangent and the line from p to the centre form a right triangle: theta is its angle at
// p, e the tangent's length. For p = (0,0), centre (5,0) and r = 3, e is 4 and the points are
// (3.2, 2.4) and (3.2, -2.4). A point on the circle yields itself twice.
bool Ortho::Tangent(const GCircle& c, const GPoint& p, GPoint* out)
{
    const double vx = c.pt.x - p.x, vy = c.pt.y - p.y;
    const double b = std::sqrt(vx * vx + vy * vy);
    if (IsZero(b) || b < std::fabs(c.r))
        return false;
    const double alpha = std::atan2(vy, vx);
    const double theta = std::asin(std::clamp(c.r / b, -1.0, 1.0));
    const double e = std::sqrt(std::max(0.0, b * b - c.r * c.r));
    out[0] = OnCircle(p, e, alpha + theta);
    out[1] = OnCircle(p, e, alpha - theta);
    return true;
}

// The order of the results matters: out[0] lies right of c1 -> c2, out[1] left, and MakeCircle and
// MakeArcR choose between them by the sign of r. Concentric circles give 0.
int Ortho::Intersect(const GCircle& c1, const GCircle& c2, GPoint* out)
{
    const double d = GetDistance(c1.pt, c2.pt);
    if (IsNearZero(d))
        return 0;
    const double r1 = std::fabs(c1.r), r2 = std::fabs(c2.r);
    const double ux = (c2.pt.x - c1.pt.x) / d, uy = (c2.pt.y - c1.pt.y) / d;
    if (std::fabs(d - (r1 + r2)) < GetValueNearZero()) {
        const GPoint t = r1 >= r2 ? GPoint(c1.pt.x + r1 * ux, c1.pt.y + r1 * uy)
                                  : GPoint(c2.pt.x - r2 * ux, c2.pt.y - r2 * uy);
        // Outer contact counts as one point but fills both places, so callers that pick out[1]
        // still read a valid point.
        out[0] = out[1] = t;
        return 1;
    }
    if (d > r1 + r2 || d < std::fabs(r1 - r2))
        return 0;
    // g is the signed distance from c1 to the common chord, f the rest of the way to c2. Centres
    // (0,0) and (6,0) with both radii 5 give g = 3, h = 4 and the points (3,-4) and (3,4).
    const double g = (d * d + r1 * r1 - r2 * r2) / (2 * d);
    const double f = d - g;
    GPoint m;
    double h;
    if (std::fabs(g) >= std::fabs(f)) {
        m = GPoint(c1.pt.x + g * ux, c1.pt.y + g * uy);
        // Near inner contact rounding can make the difference slightly negative, which fabs keeps
        // out of sqrt.
        h = std::sqrt(std::fabs(r1 * r1 - g * g));
    } else {
        m = GPoint(c2.pt.x - f * ux, c2.pt.y - f * uy);
        h = std::sqrt(std::fabs(r2 * r2 - f * f));
    }
    // Unit normal to the right of c1 -> c2.
    const double nx = uy, ny = -ux;
    out[0] = GPoint(m.x + h * nx, m.y + h * ny);
    out[1] = GPoint(m.x - h * nx, m.y - h * ny);
    return 2;
}

// Treats l as an infinite line; the arc overloads filter with PtInLine afterwards. The points are
// ordered along l.p0 -> l.p1, and a tangent line still returns 2, with equal points.
int Ortho::Intersect(const GCircle& c, const GLine& l, GPoint* out)
{
    GPoint foot;
    if (!FootPoint(l.p0, l.p1, c.pt, &foot))
        return 0;
    const double q = c.r * c.r - GetSqrDistance(c.pt, foot);
    if (q < 0)
        return 0;
    const double h = std::sqrt(q);
    const GPoint u = (l.p1 - l.p0).GetUnit();
    out[0] = GPoint(foot.x - h * u.x, foot.y - h * u.y);
    out[1] = GPoint(foot.x + h * u.x, foot.y + h * u.y);
    return 2;
}

// Intersects the perpendicular bisectors of p1p2 and p2p3. Collinear points make them parallel,
// and a repeated neighbour leaves one without direction; both return false.
bool Ortho::CircleCenter(const GPoint& p1, const GPoint& p2, const GPoint& p3, GPoint* out)
{
    const GPoint m12((p1.x + p2.x) / 2, (p1.y + p2.y) / 2);
    const GPoint m23((p2.x + p3.x) / 2, (p2.y + p3.y) / 2);
    // Each bisector runs from the midpoint along the chord turned by a right angle.
    const GPoint n12(m12.x - (p2.y - p1.y), m12.y + (p2.x - p1.x));
    const GPoint n23(m23.x - (p3.y - p2.y), m23.y + (p3.x - p2.x));
    return Intersection(m12, n12, m23, n23, out);
}

int Ortho::CircleCenter(const GPoint& p1, const GPoint& p2, double r, GPoint* out)
{
    return Intersect(GCircle(p1, r), GCircle(p2, r), out);
}

bool Ortho::MakeCircle(const GPoint& p1, const GPoint& p2, const GPoint& p3, GCircle* out)
{
    GPoint c;
    if (!CircleCenter(p1, p3, p2, &c))
        return false;
    *out = GCircle(c, GetDistance(p1, c));
    return true;
}

bool Ortho::MakeCircle(const GPoint& p1, const GPoint& p2, double r, GCircle* out)
{
    GPoint c[2];
    if (CircleCenter(p1, p2, r, c) == 0)
        return false;
    // A positive r takes the centre right of p1 -> p2, a negative one the left. The radius is
    // measured afresh, so the stored value is not negative.
    const GPoint& centre = r > 0 ? c[0] : c[1];
    *out = GCircle(centre, GetDistance(p1, centre));
    return true;
}

bool Ortho::Incircle(const GPoint& p1, const GPoint& p2, const GPoint& p3, GCircle* out)
{
    const double e = GetDistance(p1, p2), g = GetDistance(p2, p3), h = GetDistance(p3, p1);
    const double l = e + g + h;
    if (IsNearZero(l))
        return false;
    // Each corner is weighted by the length of the opposite side, which gives the incentre.
    const GPoint c((g * p1.x + h * p2.x + e * p3.x) / l, (g * p1.y + h * p2.y + e * p3.y) / l);
    const double s = l / 2;
    // Heron's formula for the squared area; the radius is area / s. Sides 3, 4, 5 give s = 6,
    // area2 = 36 and radius 1. Rounding on flat triangles can go below zero, hence the max.
    const double area2 = std::max(0.0, (s - g) * s * (s - h) * (s - e));
    *out = GCircle(c, std::sqrt(area2) / s);
    return true;
}

// Arcs

bool Ortho::InsideSweep(double angle, double start, double sweep)
{
    // A full turn must be caught first, since start + sweep would fall back onto start and look
    // like an empty range.
    if (std::fabs(sweep) >= kTwoPi)
        return true;
    return InsideAngle(angle, start, Round2Pai(start + sweep), sweep >= 0);
}

void GArc::GetPoints(GPoint* start, GPoint* end) const
{
    *start = OnCircle(pt, r, startAngle);
    *end = OnCircle(pt, r, startAngle + centerAngle);
}

void GArc::GetMidPoint(GPoint* out) const { *out = OnCircle(pt, r, startAngle + centerAngle / 2); }

void GArc::GetArea(GRect* out) const
{
    GPoint s, e;
    GetPoints(&s, &e);
    *out = GRect(s, e);
    // The box of the two ends misses any bulge between them, so each axis extreme within the sweep
    // is added. An arc from 45 to 135 degrees with r = 1 has ends at y = 0.707 and reaches y = 1
    // through k = 1.
    const GPoint axis[4] = {GPoint(r, 0), GPoint(0, r), GPoint(-r, 0), GPoint(0, -r)};
    for (int k = 0; k < 4; ++k) {
        if (AngleInArc(k * kPi / 2))
            out->Expand(pt + axis[k]);
    }
}

// Tests the direction from the centre, not the distance, so p should already lie on the circle;
// PtOnArc checks that as well. The ends are compared by coordinates because a rounded angle may
// fall just outside the sweep.
bool GArc::PtInArc(const GPoint& p) const
{
    GPoint s, e;
    GetPoints(&s, &e);
    if ((Ortho::IsNear(p.x, s.x) && Ortho::IsNear(p.y, s.y)) ||
        (Ortho::IsNear(p.x, e.x) && Ortho::IsNear(p.y, e.y)))
        return true;
    return AngleInArc(Ortho::GetAngle(pt, p));
}

bool Ortho::PtOnArc(const GArc& a, const GPoint& p)
{
    return IsNearZero(a.r - GetDistance(a.pt, p)) && a.PtInArc(p);
}

// The radius comes from start alone. end contributes just its direction, so if it is at another
// distance from center the arc stops on the ray through it.
bool Ortho::MakeArcC(const GPoint& start, const GPoint& end, const GPoint& center, GArc* out, bool ccw)
{
    const double s = GetAngle(center, start);
    *out = GArc(center, GetDistance(start, center), s, CenterAngle(s, GetAngle(center, end), ccw));
    return true;
}

bool Ortho::MakeArc(const GPoint& start, const GPoint& end, const GPoint& through, GArc* out)
{
    GPoint c;
    if (!CircleCenter(start, through, end, &c))
        return false;
    // The side of `through` decides the direction. It is read without the
    // tolerance of IsCCW: a short arc has its middle within that tolerance of the
    // chord, and only an exactly straight one has no centre.
    return MakeArcC(start, end, c, out, !(GetDist(start, through, end) > 0));
}

// The sign of r picks the centre's side, right of start -> end when positive, and the arc stores
// |r|. Fails when the ends coincide or lie further apart than 2|r|.
bool Ortho::MakeArcR(const GPoint& start, const GPoint& end, double r, GArc* out, bool ccw)
{
    GPoint c[2];
    if (Intersect(GCircle(start, r), GCircle(end, r), c) == 0)
        return false;
    const GPoint& centre = r > 0 ? c[0] : c[1];
    const double s = GetAngle(centre, start);
    *out = GArc(centre, std::fabs(r), s, CenterAngle(s, GetAngle(centre, end), ccw));
    return true;
}

bool Ortho::MakeArcA(const GPoint& start, const GPoint& end, double sweep, GArc* out)
{
    // The chord equals 2 r sin(sweep / 2). Sweeps of zero or whole turns make the sine vanish and
    // leave the radius undetermined.
    const double e = std::sin(sweep / 2);
    if (IsZero(e))
        return false;
    const double radius = GetDistance(start, end) / (2 * e);
    const GPoint m((start.x + end.x) / 2, (start.y + end.y) / 2);
    // Distance from the chord's middle to the centre. For (1,0) to (0,1) with a quarter turn,
    // radius is 1, o is 0.707, and going left from (0.5,0.5) reaches (0,0).
    const double o = std::sqrt(std::max(0.0, radius * radius - GetSqrDistance(m, start)));
    const double tol = GetValueNearZero();
    // A counterclockwise arc up to half a turn has its centre left of the chord, a longer one
    // right; clockwise arcs mirror this. At exactly half a turn o is 0 and the side is irrelevant.
    const bool left = (sweep >= -tol && sweep <= kPi + tol) || sweep <= -kPi + tol;
    const double cx = end.x - start.x, cy = end.y - start.y;
    GPoint v = left ? GPoint(-cy, cx) : GPoint(cy, -cx);
    const double len = v.Length();
    if (!IsNearZero(len))
        v *= o / len;
    const GPoint c = m + v;
    *out = GArc(c, std::fabs(radius), GetAngle(c, start), sweep);
    return true;
}

// Bezier stepping

void GBezierPoint::Begin(const GPoint* p, int count)
{
    count_ = std::max(count, 4);
    left_ = count_;
    step_ = 1.0 / count_;
    t_ = 0.0;
    c_[0] = p[0].x;
    c_[1] = p[0].y;
    c_[2] = 3 * p[1].x;
    c_[3] = 3 * p[1].y;
    c_[4] = 3 * p[2].x;
    c_[5] = 3 * p[2].y;
    c_[6] = p[3].x;
    c_[7] = p[3].y;
    ends_[0] = p[0].x;
    ends_[1] = p[0].y;
    ends_[2] = p[3].x;
    ends_[3] = p[3].y;
}

// Returns how many points remain after this one. The start point is not delivered: with count 4
// the calls give t = 0.25, 0.5, 0.75 with 3, 2, 1, then the end point with 0. Later calls repeat
// the end point.
int GBezierPoint::GetPoint(GPoint* out)
{
    if (left_ > 0)
        --left_;
    if (left_ >= 1) {
        t_ += step_;
        const double t = t_, u = 1 - t;
        const double k0 = u * u * u, k1 = t * u * u, k2 = t * t * u, k3 = t * t * t;
        out->x = k0 * c_[0] + k1 * c_[2] + k2 * c_[4] + k3 * c_[6];
        out->y = k0 * c_[1] + k1 * c_[3] + k2 * c_[5] + k3 * c_[7];
        return left_;
    }
    *out = GPoint(ends_[2], ends_[3]);
    return 0;
}

// Natural spline

GSimpleSpline::GSimpleSpline(const GSimpleSpline& o) { *this = o; }

GSimpleSpline& GSimpleSpline::operator=(const GSimpleSpline& o)
{
    if (this == &o)
        return *this;
    // Releases the arrays held so far, so the pointers must be null or owned by this object on
    // entry, also when the copy constructor calls this.
    clear();
    if (o.a_) {
        const int size = o.n_ + 1;
        a_ = new double[size];
        b_ = new double[size];
        c_ = new double[size];
        d_ = new double[size];
        std::copy(o.a_, o.a_ + size, a_);
        std::copy(o.b_, o.b_ + size, b_);
        std::copy(o.c_, o.c_ + size, c_);
        std::copy(o.d_, o.d_ + size, d_);
    }
    n_ = o.n_;
    return *this;
}

void GSimpleSpline::clear()
{
    delete[] a_;
    delete[] b_;
    delete[] c_;
    delete[] d_;
    a_ = b_ = c_ = d_ = nullptr;
    n_ = 0;
}

// Builds one cubic a + b t + c t² + d t³ per unit interval, with y[i] at x = i. Smooth joints
// require c[i-1] + 4 c[i] + c[i+1] = 3 (y[i-1] - 2 y[i] + y[i+1]), with c zero at both ends. For y
// = 0, 1, 0, c[1] is -1.5 and the first piece is 1.5 t - 0.5 t³.
void GSimpleSpline::init(const double* y, int count)
{
    clear();
    if (!y || count <= 0)
        return;
    a_ = new double[count];
    b_ = new double[count];
    c_ = new double[count];
    d_ = new double[count];
    n_ = count - 1;
    const int n = n_;
    for (int i = 0; i <= n; ++i) {
        a_[i] = y[i];
        b_[i] = c_[i] = d_[i] = 0.0;
    }
    // d_ serves as the elimination factors w until the coefficients are formed.
    double* w = d_;
    w[0] = 0.0;
    for (int i = 1; i < n; ++i) {
        c_[i] = 3 * (y[i - 1] - 2 * y[i] + y[i + 1]);
        c_[i] = (c_[i] - c_[i - 1]) / (4 - w[i - 1]);
        w[i] = 1 / (4 - w[i - 1]);
    }
    // Back substitution has to finish before the next loop, which overwrites w through d_.
    for (int i = n - 1; i >= 1; --i)
        c_[i] -= w[i] * c_[i + 1];
    for (int i = 0; i < n; ++i) {
        d_[i] = (c_[i + 1] - c_[i]) / 3;
        b_[i] = y[i + 1] - y[i] - c_[i] - d_[i];
    }
    d_[n] = b_[n] = 0.0;
}

double GSimpleSpline::culc(double x) const
{
    if (!a_)
        return 0.0;
    if (n_ == 0)
        return a_[0];
    // Just the piece index is clamped, not x, so values outside [0, n_] continue the first or last
    // cubic. x = n_ uses the last piece at t = 1.
    int k = static_cast<int>(std::floor(std::clamp(x, 0.0, static_cast<double>(n_))));
    k = std::clamp(k, 0, n_ - 1);
    const double t = x - k;
    return ((d_[k] * t + c_[k]) * t + b_[k]) * t + a_[k];
}
