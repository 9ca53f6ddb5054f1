// Cuts with axis lines and clipping of circles, arcs, ellipses, elliptic arcs
// and polylines by a rectangle.

#include "Ortho.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Reduces curve clipping to a circle against a convex quadrilateral: circles and arcs go there
// directly, while ellipses first have the rectangle's corners carried into the frame where they
// are the unit circle. A box comparison settles the clear cases first, and the curve clippers
// share its codes: -1 for nothing inside, 0 for wholly inside, otherwise a count of pieces. Arcs
// are then intersected with the sections found for their full circle. Polylines instead pass
// through up to four half-plane cuts, one per side, each pass reading the previous pass's result;
// those cuts rest on the axis line functions CutH and CutV.
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

GPoint OnCircle(const GPoint& c, double r, double a)
{
    return GPoint(c.x + r * std::cos(a), c.y + r * std::sin(a));
}

// A circle's square or a curve's rectangle against r: -1 beyond a side, 0 within, 1 otherwise.
int BoxTest(const GRect& r, const GRect& box)
{
    // The comparisons are strict, so a box that merely touches a side is not beyond it and goes on
    // to the next tests.
    if (box.p0.x > r.p1.x || box.p1.x < r.p0.x || box.p0.y > r.p1.y || box.p1.y < r.p0.y)
        return -1;
    if (box.p0.x >= r.p0.x && box.p1.x <= r.p1.x && box.p0.y >= r.p0.y && box.p1.y <= r.p1.y)
        return 0;
    return 1;
}

// A point where the walk along the quadrilateral's edges meets the circle; enters is true when the
// walk goes into the disc there and false when it comes out.
struct Crossing
{
    GPoint p;
    bool enters;
};

// Arcs of the circle inside the convex quadrilateral q (corners counter-clockwise),
// as counter-clockwise arcs in the order the outline meets them; -1 when none.
int ClipCircleQuad(const GPoint& c, double radius, const GPoint* corners, GArc* out, int room)
{
    GPoint q[4] = {corners[0], corners[1], corners[2], corners[3]};
    // Mirrored frames turn the corners clockwise: walk them the other way.
    double area = 0;
    // Twice the signed area by the shoelace sum. The sign matters later: both the pairing of
    // crossings and the side test with GetDist assume counter-clockwise corners.
    for (int k = 0; k < 4; ++k)
        area += Ortho::CrossProduct(q[k], q[(k + 1) % 4]);
    if (area < 0)
        std::swap(q[1], q[3]);

    const double R = std::fabs(radius);
    bool in[4];
    int inside = 0;
    for (int k = 0; k < 4; ++k) {
        in[k] = Ortho::GetDistance(c, q[k]) <= R;
        inside += in[k] ? 1 : 0;
    }
    // With all four corners in the disc the whole quadrilateral is in it, so no part of the
    // outline runs through the quadrilateral.
    if (inside == 4)
        return -1;

    std::vector<Crossing> rec;
    const GCircle circle(c, R);
    for (int k = 0; k < 4; ++k) {
        const GPoint& a = q[k];
        const GPoint& b = q[(k + 1) % 4];
        // A disc is convex, so an edge with both ends in it cannot cross the outline.
        if (in[k] && in[(k + 1) % 4])
            continue;
        GPoint x[2];
        if (Ortho::Intersect(circle, GLine(a, b), x) == 0)
            continue;
        const bool on0 = Ortho::PtInLine(a, b, x[0]) != 0;
        const bool on1 = Ortho::PtInLine(a, b, x[1]) != 0;
        // With both ends outside, the edge either cuts right through the disc or misses it, so
        // crossings are recorded as a pair or not at all. The pair relies on x[0] coming before
        // x[1] on the way from a to b.
        if (!in[k] && !in[(k + 1) % 4]) {
            if (on0 && on1) {
                rec.push_back({x[0], true});
                rec.push_back({x[1], false});
            }
        } else if (!in[k]) {
            // Along the edge the line enters the disc at its first crossing.
            if (on0 || on1)
                rec.push_back({on0 ? x[0] : x[1], true});
        } else {
            // Mirror case of the one above: the edge starts in the disc, so it leaves at the later
            // crossing, and x[1] is preferred.
            if (on0 || on1)
                rec.push_back({on1 ? x[1] : x[0], false});
        }
    }
    // No crossing also results when the circle lies wholly inside the quadrilateral. Callers must
    // rule that case out beforehand, or it is reported as nothing inside.
    if (rec.empty())
        return -1;

    const double tol = Ortho::GetValueNearZero();
    int n = 0;
    const int m = static_cast<int>(rec.size());
    // An arc inside runs counter-clockwise from a leaving crossing to the next entering one. For a
    // unit circle at the origin and the square from (0,0) to (2,2), the walk leaves at (1,0) and
    // enters at (0,1), giving start 0 and sweep pi/2. The index wraps, so a last leaving crossing
    // pairs with the first entering one.
    for (int i = 0; i < m && n < room; ++i) {
        const Crossing& first = rec[i];
        const Crossing& second = rec[(i + 1) % m];
        if (first.enters || !second.enters)
            continue;
        const double start = Ortho::GetAngle(c, first.p);
        const double sweep = Ortho::CenterAngle(start, Ortho::GetAngle(c, second.p), true);
        // The entering crossing is used up here, as it cannot begin an arc.
        ++i;
        // Leaving and entering at the same point encloses no arc, as when the outline just passes
        // through a corner.
        if (Ortho::IsNearZero(sweep) && Ortho::IsNearPoint(first.p, second.p))
            continue;
        // Radius and start angle both come from the crossing itself, so the arc begins exactly
        // there and not merely near it.
        const double rr = Ortho::GetDistance(first.p, c);
        const GPoint mid = OnCircle(c, rr, start + sweep / 2);
        bool ok = true;
        // The pairing is confirmed by the arc's middle, which must lie on the inner side of all
        // four edges, within the tolerance. One failing edge drops the arc.
        for (int k = 0; k < 4 && ok; ++k)
            ok = Ortho::GetDist(q[k], q[(k + 1) % 4], mid) <= tol;
        if (ok)
            out[n++] = GArc(c, rr, start, sweep);
    }
    return n > 0 ? n : -1;
}

// A stretch of an arc, as unsigned offsets in radians from the arc's start, with from less than
// to.
struct Piece
{
    double from, to;
};

// Parts of the arc (start, sweep) inside the counter-clockwise sections, as
// offsets along the arc in its own direction, ordered from its start.
// Returns false when one section holds the whole arc.
bool ArcPieces(double start, double sweep, const GArc* sections, int n, std::vector<Piece>* pieces)
{
    const double dir = sweep < 0 ? -1.0 : 1.0;
    // Offsets run from 0 to L whatever the arc's direction; a sweep of more than one turn counts
    // as one turn.
    const double L = std::min(std::fabs(sweep), kTwoPi);
    const double tol = Ortho::GetValueNearZero();
    for (int i = 0; i < n; ++i) {
        const double w = sections[i].centerAngle;
        // The section's end that the arc reaches first: its start for a counter-clockwise arc, its
        // far end for a clockwise one.
        const double nearEnd = dir > 0 ? sections[i].startAngle : sections[i].startAngle + w;
        const double o = Ortho::angleIn2Pai(dir * (nearEnd - start));
        // The section starts at offset o, and if it runs past a full turn its remainder covers the
        // arc's beginning. With start 0, sweep 1.57 and a section from 4.71 of width 2, o is 4.71,
        // beyond L, so the first candidate drops out; the second runs from 0 to 6.71 - 6.28 =
        // 0.43.
        const Piece cand[2] = {{o, std::min(o + w, L)}, {0.0, std::min(o + w - kTwoPi, L)}};
        for (int k = 0; k < 2; ++k) {
            const Piece& p = cand[k];
            if (k == 0 && o >= L)
                continue;
            if (k == 1 && o + w <= kTwoPi)
                continue;
            if (p.to - p.from <= tol)
                continue;
            // A full turn is excluded here: covered by one section, it is still listed as a piece
            // instead of being reported as whole.
            if (p.from <= tol && p.to >= L - tol && L < kTwoPi)
                return false;
            pieces->push_back(p);
        }
    }
    // One section can give two pieces, and sections come in the order of the edge walk, so the
    // order along the arc has to be made here.
    std::sort(pieces->begin(), pieces->end(), [](const Piece& a, const Piece& b) { return a.from < b.from; });
    return true;
}

// Arc sections inside the quadrilateral: 0 wholly inside, -1 none, else count.
int ClipArcQuad(const GArc& a, const GPoint* corners, GArc* out, int room)
{
    GArc sections[4];
    const int n = ClipCircleQuad(a.pt, a.r, corners, sections, 4);
    if (n < 0)
        return -1;
    std::vector<Piece> pieces;
    // On a whole arc out stays unwritten; the caller is expected to use its own arc.
    if (!ArcPieces(a.startAngle, a.centerAngle, sections, n, &pieces))
        return 0;
    const double dir = a.centerAngle < 0 ? -1.0 : 1.0;
    int k = 0;
    for (const Piece& p : pieces) {
        if (k >= room)
            break;
        // Offsets turn back into angles by the arc's direction, so a clockwise arc gives clockwise
        // pieces with negative sweeps.
        out[k++] = GArc(a.pt, a.r, Ortho::Round2Pai(a.startAngle + dir * p.from), dir * (p.to - p.from));
    }
    return k > 0 ? k : -1;
}

GRect CircleSquare(const GCircle& c)
{
    const double R = std::fabs(c.r);
    return GRect(c.pt.x - R, c.pt.y - R, c.pt.x + R, c.pt.y + R);
}

// The corners of r in the frame where the ellipse is the unit circle.
void UnitFrameCorners(const GRect& r, const GEllipse& e, GPoint* q)
{
    r.GetPoints(q);
    const bool turned = !Ortho::IsZero(e.angle);
    const double c = std::cos(e.angle), s = std::sin(e.angle);
    for (int k = 0; k < 4; ++k) {
        double dx = q[k].x - e.pt.x, dy = q[k].y - e.pt.y;
        if (turned) {
            const double u = dx * c + dy * s, v = dy * c - dx * s;
            dx = u;
            dy = v;
        }
        if (!Ortho::IsZero(e.rx))
            dx /= e.rx;
        if (!Ortho::IsZero(e.ry))
            dy /= e.ry;
        q[k] = GPoint(dx, dy);
    }
}
} // namespace

// The result is a code, not a count: 0 for no cut, 1 for the start point, 2 for the end point, 3
// for a point between. A segment lying along the line gives 1 and its start.
int Ortho::CutH(double v, const GLine& s, GPoint* out)
{
    const double f = s.p1.y - s.p0.y;
    if (IsNearZero(f)) {
        if (IsNearZero(v - s.p0.y)) {
            *out = s.p0;
            return 1;
        }
        return 0;
    }
    const double t = (v - s.p0.y) / f;
    // Both ends are tested before the range check, so a cut slightly beyond an end still counts
    // and yields the exact end point.
    if (IsNearZero(t)) {
        *out = s.p0;
        return 1;
    }
    if (IsNearZero(t - 1)) {
        *out = s.p1;
        return 2;
    }
    if (t < 0 || t > 1)
        return 0;
    *out = GPoint(s.p0.x + (s.p1.x - s.p0.x) * t, v);
    return 3;
}

int Ortho::CutV(double v, const GLine& s, GPoint* out)
{
    GPoint x;
    // Swapping x and y turns the vertical line into a horizontal one, so the codes and tolerances
    // are those of CutH.
    const int n = CutH(v, GLine(GPoint(s.p0.y, s.p0.x), GPoint(s.p1.y, s.p1.x)), &x);
    if (n)
        *out = GPoint(x.y, x.x);
    return n;
}

int Ortho::CutH(double v, const GCircle& c, GPoint* out)
{
    const double h = v - c.pt.y;
    // A touching line gives 1, yet both entries of out are filled, so out needs room for two
    // points in any case.
    if (IsNearZero(std::fabs(c.r) - std::fabs(h))) {
        out[0] = out[1] = GPoint(c.pt.x, v);
        return 1;
    }
    const double q = c.r * c.r - h * h;
    if (std::fabs(c.r) < std::fabs(h) || q < 0)
        return 0;
    const double d = std::sqrt(q);
    // The order depends on the line's side of the centre: at or above it the point with greater x
    // comes first, below it the other. Radius 5 with h = 3 gives d = 4, so the offsets are +4,
    // then -4.
    const double first = h < 0 ? -d : d;
    out[0] = GPoint(c.pt.x + first, v);
    out[1] = GPoint(c.pt.x - first, v);
    return 2;
}

int Ortho::CutV(double v, const GCircle& c, GPoint* out)
{
    const double h = v - c.pt.x;
    if (IsNearZero(std::fabs(c.r) - std::fabs(h))) {
        out[0] = out[1] = GPoint(v, c.pt.y);
        return 1;
    }
    const double q = c.r * c.r - h * h;
    if (std::fabs(c.r) < std::fabs(h) || q < 0)
        return 0;
    const double d = std::sqrt(q);
    const double first = h < 0 ? -d : d;
    out[0] = GPoint(v, c.pt.y + first);
    out[1] = GPoint(v, c.pt.y - first);
    return 2;
}

namespace {
// Keeps those of the n circle crossings that fall within the arc's sweep, closes the gaps in out,
// and puts two survivors in the order the arc reaches them. Offsets from the start angle are
// compared, since raw angles would fail where the arc passes the zero direction.
int ArcCut(const GArc& a, GPoint* x, int n, GPoint* out)
{
    int k = 0;
    for (int i = 0; i < n; ++i) {
        if (a.AngleInArc(Ortho::GetAngle(a.pt, x[i])))
            out[k++] = x[i];
    }
    if (k == 2) {
        const double dir = a.centerAngle < 0 ? -1.0 : 1.0;
        const double d0 = Ortho::angleIn2Pai(dir * (Ortho::GetAngle(a.pt, out[0]) - a.startAngle));
        const double d1 = Ortho::angleIn2Pai(dir * (Ortho::GetAngle(a.pt, out[1]) - a.startAngle));
        if (d1 < d0)
            std::swap(out[0], out[1]);
    }
    return k;
}
} // namespace

int Ortho::CutH(double v, const GArc& a, GPoint* out)
{
    GPoint x[2];
    // The cast selects the circle overload; without it the call would come back to this function
    // without end.
    return ArcCut(a, x, CutH(v, static_cast<const GCircle&>(a), x), out);
}

int Ortho::CutV(double v, const GArc& a, GPoint* out)
{
    GPoint x[2];
    return ArcCut(a, x, CutV(v, static_cast<const GCircle&>(a), x), out);
}

int Ortho::Clipping(const GRect& r, const GCircle& c, GArc* out)
{
    const int box = BoxTest(r, CircleSquare(c));
    // Besides saving work, this catches the circle that lies wholly inside, which ClipCircleQuad
    // would report as -1. The out array must hold four arcs.
    if (box <= 0)
        return box;
    GPoint q[4];
    r.GetPoints(q);
    return ClipCircleQuad(c.pt, c.r, q, out, 4);
}

int Ortho::Clipping(const GRect& r, GArc a, GArc* out, int room)
{
    GRect area;
    a.GetArea(&area);
    const int box = BoxTest(r, area);
    if (box <= 0)
        return box;
    // The full circle is checked as well, because ClipArcQuad starts from the circle's own
    // crossings and needs a circle that reaches past the rectangle.
    const int circle = BoxTest(r, CircleSquare(a));
    if (circle <= 0)
        return circle;
    GPoint q[4];
    r.GetPoints(q);
    return ClipArcQuad(a, q, out, room);
}

int Ortho::Clipping(const GRect& r, const GEllipse& e, GEllipseArc* out)
{
    GRect area;
    EllipseRect(e, &area);
    const int box = BoxTest(r, area);
    if (box <= 0)
        return box;
    GPoint q[4];
    UnitFrameCorners(r, e, q);
    GArc arcs[4];
    // The unit circle's angles are the ellipse's own parameters, so start and sweep carry over
    // unchanged. With n = -1 the loop does nothing and the code is passed on.
    const int n = ClipCircleQuad(GPoint(0, 0), 1.0, q, arcs, 4);
    for (int i = 0; i < n; ++i)
        out[i] = GEllipseArc(e.pt, e.rx, e.ry, e.angle, arcs[i].startAngle, arcs[i].centerAngle);
    return n;
}

int Ortho::Clipping(const GRect& r, const GEllipseArc& a, GEllipseArc* out, int room)
{
    GRect area;
    a.GetArea(&area);
    const int box = BoxTest(r, area);
    if (box <= 0)
        return box;
    GPoint q[4];
    UnitFrameCorners(r, a, q);
    // The pieces are found as circular arcs first; a negative room becomes an empty buffer.
    std::vector<GArc> arcs(std::max(room, 0));
    const int n = ClipArcQuad(GArc(GPoint(0, 0), 1.0, a.startAngle, a.centerAngle), q, arcs.data(), room);
    for (int i = 0; i < n; ++i)
        out[i] = GEllipseArc(a.pt, a.rx, a.ry, a.angle, arcs[i].startAngle, arcs[i].centerAngle);
    return n;
}

int GRect::Clipping(const GCircle& c, GArc* out) const { return Ortho::Clipping(*this, c, out); }
int GRect::Clipping(GArc a, GArc* out) const { return Ortho::Clipping(*this, a, out); }

namespace {
// One Sutherland-Hodgman pass of a polyline against one edge of the rectangle,
// with circular arcs kept as arcs. Working polylines belong to the call.
class ClipPass
{
public:
    ClipPass(const GRect& r, int edge, bool closed, GPolyline& out)
        : r_(r), edge_(edge), closed_(closed), out_(out)
    {}

    void Run(const GPolyline& in)
    {
        const int n = in.Count();
        if (n == 1 && Inside(*in.Get(0)))
            Append(*in.Get(0), in.GetType(0));
        if (n <= 1)
            return;
        const GPoint* v = in.Points();
        const auto type = [&in](int i) { return in.GetType(i); };
        for (int i = 1; i < n; ++i) {
            const unsigned char d = type(i);
            const bool last = i == n - 1;
            if (d == 0 || d == 3) {
                Edge(v[i - 1], type(i - 1), v[i], d, last, d == 3);
                if (closed_ && last)
                    Edge(v[i], d, v[0], type(0), false, type(0) == 3);
            } else if (d == 1) {
                // A closed outline may stop on an arc's middle vertex; its first vertex then ends
                // that arc.
                if (closed_ && last)
                    Arc(v[i - 1], type(i - 1), v[i], v[0], false);
            } else if (d == 2) {
                if (i >= 2)
                    Arc(v[i - 2], type(i - 2), v[i - 1], v[i], last);
                if (closed_ && last)
                    Edge(v[i], 2, v[0], type(0), false, type(0) == 3);
            }
        }
        const int m = out_.Count();
        // The first vertex may keep type 2 only if the finished outline ends in an arc's middle
        // vertex, which is known just now. Otherwise it becomes an ordinary vertex.
        if (closed_ && m > 0 && out_.GetType(0) == 2 && out_.GetType(m - 1) != 1)
            out_.SetType(0, 0);
    }

private:
    // Points on the p0 sides count as inside and points on the p1 sides as outside. For a
    // rectangle from (0,0) to (10,10), (0,5) passes edge 3 while (10,5) fails edge 1.
    bool Inside(const GPoint& p) const
    {
        switch (edge_) {
        case 0:
            return p.y >= r_.p0.y;
        case 1:
            return p.x < r_.p1.x;
        case 2:
            return p.y < r_.p1.y;
        default:
            return p.x >= r_.p0.x;
        }
    }
    double Line() const
    {
        switch (edge_) {
        case 0:
            return r_.p0.y;
        case 1:
            return r_.p1.x;
        case 2:
            return r_.p1.y;
        default:
            return r_.p0.x;
        }
    }
    bool Cross(const GPoint& p, const GPoint& q, GPoint* x) const
    {
        const GLine s(p, q);
        return (edge_ % 2 == 0 ? Ortho::CutH(Line(), s, x) : Ortho::CutV(Line(), s, x)) >= 1;
    }
    // Type for a point where the outline comes back in: a closed outline is joined to its last
    // exit by a straight line along the edge, an open one starts a new run.
    unsigned char Entry() const { return closed_ ? 0 : 3; }

    void Append(const GPoint& p, unsigned char t)
    {
        // This comes before the arc-end check, so a vertex after a gap starts a new run whatever
        // type it had.
        if (breakPending_) {
            t = 3;
            breakPending_ = false;
        }
        // An arc end whose arc was not written ends nothing: the outline resumes there. The
        // first vertex of a closed outline may end the arc that closes it (checked in Run).
        const int n = out_.Count();
        if (t == 2 && (n == 0 ? !closed_ : out_.GetType(n - 1) != 1))
            t = Entry();
        out_.SetAtGrow(n, p, t);
    }

    // A type-3 vertex begins a new run: the step to it is no edge and gives no crossing.
    void Edge(const GPoint& p, unsigned char tp, const GPoint& q, unsigned char tq, bool last, bool gap)
    {
        const bool inP = Inside(p), inQ = Inside(q);
        const bool lastOpen = !closed_ && last;
        if (gap) {
            if (inP)
                Append(p, tp);
            // Set even when p is outside, because the break must survive until some later vertex
            // is written.
            breakPending_ = true;
            if (lastOpen && inQ)
                Append(q, tq);
            return;
        }
        GPoint x;
        if (inP == inQ || !Cross(p, q, &x)) {
            // Two outside ends write nothing, since a straight segment between them cannot reach
            // the inner side.
            if (inP && inQ) {
                Append(p, tp);
                if (lastOpen)
                    Append(q, tq);
            }
            return;
        }
        if (inP) {
            Append(p, tp);
            Append(x, tq);
        } else {
            // Coming in, only the crossing is written; q follows as the start of the next step
            // unless the polyline ends here.
            Append(x, Entry());
            if (lastOpen)
                Append(q, tq);
        }
    }

    // A shortened arc needs a new middle vertex, as the old one may have been cut away. It is
    // placed halfway along the sweep in the arc's own direction.
    GPoint Middle(const GArc& a, const GPoint& from, const GPoint& to) const
    {
        const double s = Ortho::GetAngle(a.pt, from);
        const double sweep = Ortho::CenterAngle(s, Ortho::GetAngle(a.pt, to), a.IsCCW());
        return OnCircle(a.pt, Ortho::GetDistance(from, a.pt), s + sweep / 2);
    }

    // Crossings of the arc's whole circle with the edge's line, in the order the arc reaches them.
    int CircleCrossings(const GArc& a, GPoint* x) const
    {
        const int n = edge_ % 2 == 0 ? Ortho::CutH(Line(), static_cast<const GCircle&>(a), x)
                                     : Ortho::CutV(Line(), static_cast<const GCircle&>(a), x);
        if (n == 2) {
            const double dir = a.IsCCW() ? 1.0 : -1.0;
            const double d0 = Ortho::angleIn2Pai(dir * (Ortho::GetAngle(a.pt, x[0]) - a.startAngle));
            const double d1 = Ortho::angleIn2Pai(dir * (Ortho::GetAngle(a.pt, x[1]) - a.startAngle));
            if (d1 < d0)
                std::swap(x[0], x[1]);
        }
        return n;
    }

    void Arc(const GPoint& s, unsigned char ts, const GPoint& t, const GPoint& e, bool last)
    {
        GArc a;
        if (!Ortho::MakeArc(s, e, t, &a))
            return;
        GPoint x[2];
        int r = edge_ % 2 == 0 ? Ortho::CutH(Line(), a, x) : Ortho::CutV(Line(), a, x);
        const bool inS = Inside(s), inE = Inside(e);
        const bool lastOpen = !closed_ && last;
        if (inS && inE && r == 1) {
            // One crossing with both ends inside: a touch when the arc's middle stays
            // inside or the circle only touches the edge's line (the middle vertex may lie
            // on it), else a crossing lost at an end of the arc.
            if (Inside(t) || CircleCrossings(a, x) < 2)
                r = 0;
            else
                r = 2;
        }
        if (inS && inE) {
            if (r == 0) {
                Append(s, ts);
                Append(t, 1);
                if (lastOpen)
                    Append(e, 2);
            } else if (r >= 2) {
                // The arc leaves and returns, so it is split in two: one from s to x[0], another
                // from x[1] to e, with the re-entry point between them.
                Append(s, ts);
                Append(Middle(a, s, x[0]), 1);
                Append(x[0], 2);
                Append(x[1], Entry());
                Append(Middle(a, x[1], e), 1);
                if (lastOpen)
                    Append(e, 2);
            }
        } else if (inS && r >= 1) {
            // A crossing at the start itself is not where the arc leaves.
            const GPoint& out = (r >= 2 && Ortho::IsNearPoint(x[0], s)) ? x[1] : x[0];
            Append(s, ts);
            Append(Middle(a, s, out), 1);
            Append(out, 2);
        } else if (inE && r >= 1) {
            // A crossing at the end itself is not where the arc enters.
            const GPoint& in = (r >= 2 && Ortho::IsNearPoint(x[r - 1], e)) ? x[r - 2] : x[r - 1];
            Append(in, Entry());
            Append(Middle(a, in, e), 1);
            if (lastOpen)
                Append(e, 2);
        } else if (!inS && !inE && r >= 2) {
            // Both ends are outside but the arc bulges in between its crossings; a single crossing
            // would be a mere touch and leaves nothing.
            Append(x[0], Entry());
            Append(Middle(a, x[0], x[1]), 1);
            Append(x[1], 2);
        }
    }

    const GRect& r_;
    int edge_;
    bool closed_;
    GPolyline& out_;
    // Carries a gap from one step to the next within a pass.
    bool breakPending_ = false;
};
} // namespace

int Ortho::Clipping(const GRect& r, const GPolyline& p, bool closed, GPolyline& out)
{
    GRect box;
    if (!p.GetArea(&box))
        return -1;
    // Vertices that begin and end a run on their own lie outside the edges' area.
    for (int i = 0; i < p.Count(); ++i)
        box.Expand(*p.Get(i));
    const int test = BoxTest(r, box);
    // Here out stays as it was; the later -1, when the passes leave no vertex, empties it.
    if (test <= 0)
        return test;
    GPolyline work[2];
    work[0].SetGrow(256);
    work[1].SetGrow(256);
    const GPolyline* current = &p;
    int next = 0;
    for (int edge = 0; edge < 4; ++edge) {
        // A pass changes nothing when the whole outline lies on the inner side of the edge.
        const bool allInside = (edge == 0 && box.p0.y >= r.p0.y) || (edge == 1 && box.p1.x <= r.p1.x) ||
                               (edge == 2 && box.p1.y <= r.p1.y) || (edge == 3 && box.p0.x >= r.p0.x);
        if (allInside)
            continue;
        GPolyline& target = work[next];
        // Passes append to their target, and the two buffers take turns as source and target, so
        // leftovers from an earlier pass must go first.
        target.Clear();
        ClipPass(r, edge, closed, target).Run(*current);
        current = &target;
        next = 1 - next;
    }
    const int n = current->Count();
    if (n == 0) {
        out.Clear();
        return -1;
    }
    if (current == &p) {
        out = p;
        return 1;
    }
    out.SetPoints(current->Points(), n, current->GetTypes());
    return 1;
}
