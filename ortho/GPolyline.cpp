// Polylines with vertex types, and the point-in-polyline test.

#include "Ortho.h"
#include "GPointArray.h"

#include <algorithm>
#include <cmath>

GPolyline::GPolyline(const GPolyline& o) { SetPoints(o.Points(), o.Count(), o.types_); }

GPolyline& GPolyline::operator=(const GPolyline& o)
{
    if (this != &o)
        SetPoints(o.Points(), o.Count(), o.types_);
    return *this;
}

GPolyline::~GPolyline() { delete[] types_; }

void GPolyline::resizeTypes(int oldCapacity)
{
    const int cap = pts_.GetSize();
    // Slots beyond the copied types start as 0, so new vertices are straight until a type is set.
    unsigned char* fresh = cap > 0 ? new unsigned char[cap]() : nullptr;
    if (types_ && fresh)
        std::copy(types_, types_ + std::min(oldCapacity, cap), fresh);
    delete[] types_;
    types_ = fresh;
}

bool GPolyline::SetType(int i, unsigned char t)
{
    if (i < 0 || i >= Count() || !types_)
        return false;
    types_[i] = t;
    return true;
}

bool GPolyline::SetAt(int i, const GPoint& p, unsigned char t)
{
    if (i < 0 || i >= Count() || !types_)
        return false;
    pts_.SetAt(i, p);
    types_[i] = t;
    return true;
}

bool GPolyline::SetAtGrow(int i, const GPoint& p, unsigned char t)
{
    // Taken before the points grow, because it is the length of the existing type block; copying
    // by the new capacity would read past its end.
    const int oldCapacity = pts_.GetSize();
    if (!pts_.SetAtGrow(i, p))
        return false;
    if (pts_.GetSize() != oldCapacity || !types_)
        resizeTypes(types_ ? oldCapacity : 0);
    types_[i] = t;
    return i < Count();
}

void GPolyline::SetPoints(const GPoint* points, int n, const unsigned char* types)
{
    // The sources may be this polyline's own arrays.
    GPointArray src(points, n);
    // The array constructor has already turned null points or a negative n into 0, so this count
    // also bounds the reads from types.
    const int count = src.Count();
    unsigned char* given = nullptr;
    if (types && count > 0) {
        given = new unsigned char[count];
        std::copy(types, types + count, given);
    }
    // Both sources are copied by now, so freeing the own arrays cannot destroy them. Starting from
    // no storage also makes the new capacity equal to the count.
    Clear();
    pts_.SetPoints(src.Points(), count);
    const int cap = pts_.GetSize();
    types_ = cap > 0 ? new unsigned char[cap]() : nullptr;
    // given exists only when count is above 0, so types_ is not null here. Without given types,
    // each vertex stays straight.
    if (given)
        std::copy(given, given + count, types_);
    delete[] given;
}

GPoint* GPolyline::Reset(int n)
{
    // Unlike the point array's own Reset, this drops the storage first, so the points and types
    // are always zero afterwards.
    Clear();
    GPoint* p = pts_.Reset(n);
    const int cap = pts_.GetSize();
    types_ = cap > 0 ? new unsigned char[cap]() : nullptr;
    return p;
}

GPoint* GPolyline::Resize(int n)
{
    const int oldCapacity = pts_.GetSize();
    GPoint* p = pts_.Resize(n);
    // While the capacity stays the same the types stay too, so shrinking and enlarging again
    // brings back old vertices together with their types.
    if (pts_.GetSize() != oldCapacity || !types_)
        resizeTypes(types_ ? oldCapacity : 0);
    return p;
}

void GPolyline::Clear()
{
    pts_.Clear();
    delete[] types_;
    types_ = nullptr;
}

// An outline whose edges contribute nothing (no straight edge, no arc) has no area.
bool GPolyline::GetArea(GRect* out) const
{
    const int n = Count();
    if (n < 2 || !types_ || !out || !Points())
        return false;
    const GPoint* p = Points();
    GRect r;
    // The invalid marker makes the first Expand set both corners to its point; otherwise the
    // initial corners would be included in the bounds.
    r.SetInvalidRect();
    for (int i = 0; i < n; ++i) {
        // The edge from i to j is described by the type of its end vertex j, and the modulo adds
        // the closing edge. With types 0, 1, 2 the edge 0-1 yields the arc 0-1-2, edge 1-2 is
        // skipped as part of that arc, and edge 2-0 is straight.
        const int j = (i + 1) % n;
        if (types_[j] == 0) {
            r.Expand(p[i]);
            r.Expand(p[j]);
        } else if (types_[j] == 1) {
            GArc a;
            // MakeArc takes start, end, then the point passed through, hence i + 2 before j. One
            // arc that cannot be built makes the whole call fail.
            if (!Ortho::MakeArc(p[i], p[(i + 2) % n], p[j], &a))
                return false;
            GRect ar;
            a.GetArea(&ar);
            r.Expand(ar.p0);
            r.Expand(ar.p1);
        }
    }
    // Must come before Correct, which would swap the large marker out of p0.x and hide that
    // nothing was added, as when all types are 3.
    if (r.IsInvalidRect())
        return false;
    r.Correct();
    *out = r;
    return true;
}

bool GPolyline::Contains(const GPoint& p, bool* onEdge) const
{
    // A point on the outline counts as contained; onEdge, which may be null, tells it from an
    // interior one.
    const int result = Ortho::PtInPolyline(*this, p);
    if (onEdge)
        *onEdge = result == 2;
    return result > 0;
}

bool GPolyline::Contains(const GRect& r) const
{
    const int n = Count();
    const GPoint* p = Points();
    for (int i = 0; i < n; ++i) {
        GLine part;
        // Any result but -1 means part of the edge lies in r. Types are not read, so an arc is
        // tested by the chords between its vertices.
        if (Ortho::Clipping(r, GLine(p[i], p[(i + 1) % n]), &part) != -1)
            return false;
    }
    return true;
}

bool GPolyline::Intersect(const GRect& r) const
{
    const int n = Count();
    const GPoint* p = Points();
    for (int i = 0; i < n; ++i) {
        GLine part;
        if (Ortho::Clipping(r, GLine(p[i], p[(i + 1) % n]), &part) != -1)
            return true;
    }
    return false;
}

bool GPolyline::Intersect(const GPolyline& other) const
{
    const int n = Count(), m = other.Count();
    const GPoint* p = Points();
    const GPoint* q = other.Points();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            // Only pairs of edges are tested, including both closing edges and with chords in
            // place of arcs; an outline without vertices yields false.
            if (Ortho::Intersect(p[i], p[(i + 1) % n], q[j], q[(j + 1) % m]))
                return true;
        }
    return false;
}

bool GPolyline3d::GetArea(GArea3d* out) const
{
    const int n = Count();
    if (n < 2 || !out)
        return false;
    const GPoint3d* p = Points();
    // Both corners start at the first point, so the bounds are valid from the outset and need no
    // invalid marker.
    GArea3d a(p[0], p[0]);
    for (int i = 1; i < n; ++i)
        a.Expand(p[i]);
    a.Correct();
    *out = a;
    return true;
}

// Even-odd test: a horizontal ray runs from p towards larger x and its crossings with the outline
// are counted.
int Ortho::PtInPolyline(const GPolyline& poly, const GPoint& p)
{
    const int n = poly.Count();
    const GPoint* v = poly.Points();
    const unsigned char* types = poly.GetTypes();
    GRect box;
    if (n < 3 || !v || !types || !poly.GetArea(&box) || !box.Contains(p))
        return 0;
    // As p lies in the box, adding the box width always reaches its right side or beyond: for x
    // from 0 to 10 and p.x = 3 the ray ends at 13.
    const GPoint q(p.x + box.Width(), p.y);
    const GLine ray(p, q);
    int count = 0;
    for (int i = 1; i <= n; ++i) {
        const GPoint& a = v[i - 1];
        const GPoint& b = v[i % n];
        if (IsNear(a.x, b.x) && IsNear(a.y, b.y))
            continue;
        const unsigned char t = types[i % n];
        if (t == 0) {
            if (PtOnLine(a, b, p, true))
                return 2;
            // The lower end of an edge is excluded and the upper end included, so a vertex level
            // with p is not counted twice. With p.y = 5, an edge from y 0 to 5 counts and the next
            // from 5 to 10 does not. Horizontal edges never count.
            if (CmpVal(p.y, std::min(a.y, b.y)) > 0 && CmpVal(std::max(a.y, b.y), p.y) >= 0 &&
                Intersect(p, q, a, b))
                ++count;
        } else if (t == 1) {
            const GPoint& c = v[(i + 1) % n];
            GPoint centre;
            if (!CircleCenter(a, b, c, &centre))
                return 0;
            // The signed distance is negative when c lies left of a -> b, which means the arc
            // turns counterclockwise; a value near zero is taken the same way.
            const double side = GetDist(a, b, c);
            const bool ccw = side < 0 || std::fabs(side) < GetValueNearZero();
            const double start = GetAngle(centre, a);
            const GArc arc(centre, GetDistance(centre, a), start,
                           CenterAngle(start, GetAngle(centre, c), ccw));
            if (PtOnArc(arc, p))
                return 2;
            GRect ar;
            arc.GetArea(&ar);
            // The same half-open rule as for straight edges, applied to the height range of the
            // arc.
            if (CmpVal(p.y, ar.p0.y) > 0 && CmpVal(ar.p1.y, p.y) >= 0) {
                GPoint x[2];
                // The cast picks the circle overload, so hits on the whole circle come back, at
                // most two; each is then checked against the arc and the ray.
                const int k = Intersect(static_cast<const GCircle&>(arc), ray, x);
                for (int j = 0; j < k; ++j) {
                    if (arc.PtInArc(x[j]) && PtInLine(p, q, x[j]) != 0)
                        ++count;
                }
            }
        }
    }
    // Types 2 and 3 added nothing: the first belongs to the arc already counted, the second joins
    // separate runs. Two crossings, as inside a run nested in another, give 0.
    return (count % 2) ? 1 : 0;
}
