/*
 * Implements copying, drawing and lookup for the basic map elements, from a single point up to a
 * lane between two nodes. Clone makes a new element through the copy constructor, while CopyTo
 * writes into an existing one after checking its class. Drawing goes through a Brushwork and uses
 * the drawing points, whereas the checks on a line's ends use map positions. Point3dCircle holds a
 * ring either as a sampled ellipse or as a point list, and vectors and poles walk it at the step
 * vkvRingStep returns. Lanes refer to their nodes by number and look them up at each draw; station
 * arrays keep plain pointers.
 */
#include "ElmRDXPrimitive.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "VKVColor.h"
#include "VKVDetail.h"

// Copy constructor, destructor, Clone and GetID of an element class.
#define VKV_SHAPE_COMMON(Cls, Base, Id)                                                                      \
    Cls::~Cls() = default;                                                                                   \
    GLShape* Cls::Clone() const { return new Cls(*this); }                                                   \
    unsigned short Cls::GetID() const { return Id; }

// First lines of CopyTo: fail without touching the target when it is not
// of this class, else copy the base part.
#define VKV_COPY_BEGIN(Cls, Base)                                                                            \
    auto* t = dynamic_cast<Cls*>(&target);                                                                   \
    if (!t || target.GetID() != GetID() || !Base::CopyTo(target))                                            \
        return false;

namespace {

// A station whose radius is near this value counts as straight when ElmRDXDtlane::Draw picks its
// colour.
constexpr double kStraightRadius = 90000000000.0;

} // namespace

// ------------------------------------------------------------ Point3dCircle

namespace {

// cos and sin of 0, 1, ..., 359 degrees
struct DegreeTable
{
    double cosine[360];
    double sine[360];
    DegreeTable()
    {
        // Index u is the angle in whole degrees, so cosine[90] belongs to 90 degrees and 359 is
        // the last valid index.
        for (int u = 0; u < 360; ++u) {
            cosine[u] = std::cos(Ortho::DegToRad(u));
            sine[u] = std::sin(Ortho::DegToRad(u));
        }
    }
};

const DegreeTable& degrees()
{
    // Built on the first call, which C++ makes safe when several threads arrive at once;
    // afterwards the table is only read.
    static const DegreeTable table;
    return table;
}

} // namespace

// One union member must be alive from the start. m_count begins at 0, which means the list, so the
// list is the one constructed.
Point3dCircle::Point3dCircle() : m_points() {}

Point3dCircle::Point3dCircle(const Point3dCircle& src) : m_center(src.m_center), m_count(src.m_count)
{
    // Neither union member is alive yet, so the one m_count selects is constructed in place;
    // assigning to it here would use an object that does not exist.
    if (m_count > 0)
        new (&m_ellipse) Ellipse(src.m_ellipse);
    else
        new (&m_points) std::vector<GPoint3d>(src.m_points);
}

Point3dCircle& Point3dCircle::operator=(const Point3dCircle& src)
{
    if (this == &src)
        return *this;
    m_center = src.m_center;
    // The source decides the form. A sampled source turns this ring into an ellipse; a list source
    // either replaces a live ellipse through toPoints or, when both sides are lists, is assigned
    // directly.
    if (src.m_count > 0)
        toEllipse(src.m_ellipse, src.m_count);
    else if (m_count > 0)
        toPoints(src.m_points);
    else
        m_points = src.m_points;
    return *this;
}

Point3dCircle::~Point3dCircle()
{
    // The compiler does not destroy union members by itself, so the list has to be ended by hand,
    // and only when it is the live member.
    if (m_count <= 0)
        m_points.~vector();
}

// Takes the list by value, so the caller's points are complete before the ellipse they may have
// been computed from is destroyed.
void Point3dCircle::toPoints(std::vector<GPoint3d> points)
{
    if (m_count > 0) {
        m_ellipse.~Ellipse();
        new (&m_points) std::vector<GPoint3d>(std::move(points));
        // Set together with the change of member: from here on m_count <= 0 tells the other
        // methods, the destructor included, that m_points is alive.
        m_count = 0;
    } else {
        m_points = std::move(points);
    }
}

// Needs n > 0, which both callers check first. With n = 0 the ellipse would be alive while m_count
// claimed the list.
void Point3dCircle::toEllipse(const Ellipse& e, int n)
{
    if (m_count <= 0) {
        m_points.~vector();
        new (&m_ellipse) Ellipse(e);
    } else {
        m_ellipse = e;
    }
    // Written last because the test above needs the old count to know which member is alive.
    m_count = n;
}

void Point3dCircle::Reset() { toPoints({}); }

void Point3dCircle::Add(const GPoint3d& p)
{
    // Points() samples the ellipse first, then toPoints replaces it. A sampled ring of 360 points
    // thus becomes a list of 360, and the push below makes it 361; it stays a list until SetRing
    // or an assignment changes it.
    if (m_count > 0)
        toPoints(Points());
    m_points.push_back(p);
}

void Point3dCircle::SetRing(const GPoint3d& origin, const GVector3d& a, const GVector3d& b, int n)
{
    // A count of zero or less gives an empty list, which keeps the rule that the ellipse is alive
    // exactly when m_count > 0. The origin is separate from m_center, which is left alone, so
    // callers set Center() themselves.
    if (n > 0)
        toEllipse(Ellipse{origin, a, b}, n);
    else
        toPoints({});
}

int Point3dCircle::GetCount() const { return m_count > 0 ? m_count : static_cast<int>(m_points.size()); }

GPoint3d Point3dCircle::Get(int i) const
{
    // The index is not checked in either form; callers stay below GetCount().
    if (m_count <= 0)
        return m_points[static_cast<size_t>(i)];
    double c, s;
    // When the count divides 360, each sample falls on a whole degree and the table replaces the
    // cos and sin calls. With 36 points, i = 3 gives u = 3 * 10 = 30. With 7 points 360 % 7 is 3,
    // so the angle is computed instead: i = 1 gives 2π/7, about 0.898. Since i < m_count, u stays
    // below 360.
    if (360 % m_count == 0) {
        const int u = i * (360 / m_count);
        c = degrees().cosine[u];
        s = degrees().sine[u];
    } else {
        const double t = 2.0 * M_PI * i / m_count;
        c = std::cos(t);
        s = std::sin(t);
    }
    const Ellipse& e = m_ellipse;
    return GPoint3d(e.origin.x + c * e.a.x + s * e.b.x, e.origin.y + c * e.a.y + s * e.b.y,
                    e.origin.z + c * e.a.z + s * e.b.z);
}

std::vector<GPoint3d> Point3dCircle::Points() const
{
    if (m_count <= 0)
        return m_points;
    std::vector<GPoint3d> out;
    out.reserve(static_cast<size_t>(m_count));
    for (int i = 0; i < m_count; ++i)
        out.push_back(Get(i));
    return out;
}

// -------------------------------------------------------------- ElmRDXPoint

ElmRDXPoint::ElmRDXPoint() = default;
ElmRDXPoint::ElmRDXPoint(const ElmRDXPoint& src) = default;
VKV_SHAPE_COMMON(ElmRDXPoint, ElmRDXBase, VKV_ID_POINT)

bool ElmRDXPoint::CopyTo(GLShape& target) const
{
    // The id test also turns away a derived class that reports an id of its own, which the cast
    // alone would accept. The assignment below copies just the VKVPointFields part, as the base
    // part has already been copied by the macro.
    VKV_COPY_BEGIN(ElmRDXPoint, ElmRDXBase)
    static_cast<VKVPointFields&>(*t) = *this;
    return true;
}

// Sets neither colour nor size, so the point appears with whatever the caller last set on draw.
void ElmRDXPoint::Draw(Brushwork& draw) { draw.DrawPoint(GetNPoint()); }

// --------------------------------------------------------------- ElmRDXLine

ElmRDXLine::ElmRDXLine() = default;
ElmRDXLine::ElmRDXLine(const ElmRDXLine& src) = default;
VKV_SHAPE_COMMON(ElmRDXLine, ElmRDXBase, VKV_ID_LINE)

bool ElmRDXLine::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXLine, ElmRDXBase)
    t->m_bp = m_bp;
    t->m_fp = m_fp;
    return true;
}

namespace {

// A line or an area that stands in a data block of its own draws in its own colour; inside a
// feature element it draws in the colour the feature chose.
void applyOwnColor(const ElmRDXBase& e, Brushwork& draw)
{
    if (e.GetParentBlock()) {
        draw.SetColor(e.VkvAttribute().color);
        draw.SetLineWidth(1.0f);
    }
}

} // namespace

void ElmRDXLine::Draw(Brushwork& draw)
{
    applyOwnColor(*this, draw);
    // The segment joins the drawing points, not the map positions that CheckBFPoint and
    // CheckDistance compare.
    draw.DrawLine(m_bp.GetNPoint(), m_fp.GetNPoint());
    if (IsArrowFlag())
        DrawArrow(draw);
}

void ElmRDXLine::DrawArrow(Brushwork& draw)
{
    GPoint3d a[3];
    GetArrowPoints(a);
    draw.DrawTriangle(a[0], a[1], a[2]);
}

void ElmRDXLine::GetArrowPoints(GPoint3d out[3]) const
{
    VKVComputeArrow(m_bp.GetNPoint(), m_fp.GetNPoint(), VkvAttribute().arrowLength, out);
}

// An exact comparison of the map positions, with no tolerance added here.
bool ElmRDXLine::CheckBFPoint() const { return m_bp.GetPoint() == m_fp.GetPoint(); }

bool ElmRDXLine::CheckDistance(double d) const
{
    GPoint3d diff = m_fp.GetPoint();
    diff -= m_bp.GetPoint();
    // Strictly greater: for ends at (0,0,0) and (3,4,0) the length is 5, so d = 5 gives false and
    // d = 5.1 gives true.
    return d > diff.Length();
}

// --------------------------------------------------------------- ElmRDXArea

ElmRDXArea::ElmRDXArea() = default;
ElmRDXArea::ElmRDXArea(const ElmRDXArea& src) = default;
VKV_SHAPE_COMMON(ElmRDXArea, ElmRDXBase, VKV_ID_AREA)

bool ElmRDXArea::CopyTo(GLShape& target) const
{
    // Copying onto itself has to stop right after the macro, because the clear below would empty
    // the very list the loop reads.
    VKV_COPY_BEGIN(ElmRDXArea, ElmRDXBase)
    if (t == this)
        return true;
    // The target's lines are dropped and built anew by copy construction, so pointers obtained
    // earlier from its Get, GetSLID or GetELID no longer hold.
    t->m_lines.clear();
    t->m_lines.reserve(m_lines.size());
    for (const ElmRDXLine& line : m_lines)
        t->m_lines.push_back(line);
    return true;
}

void ElmRDXArea::Draw(Brushwork& draw)
{
    // Fewer than three lines draw nothing at all, not even the lines that are there.
    if (m_lines.size() < 3)
        return;
    applyOwnColor(*this, draw);
    // Each line goes through its own Draw, so it applies the colour rule for itself and adds its
    // arrow when flagged.
    for (ElmRDXLine& line : m_lines)
        line.Draw(draw);
    // Joins the end of the last line to the start of the first. It is drawn even when the outline
    // already closes, where it has no length.
    draw.DrawLine(m_lines.back().FPID().GetNPoint(), m_lines.front().BPID().GetNPoint());
}

void ElmRDXArea::SetFlagEx(unsigned flag)
{
    // The lines hold flags of their own, so the change has to be passed on. Lines added afterwards
    // do not pick up flags set here earlier.
    for (ElmRDXLine& line : m_lines)
        line.SetFlagEx(flag);
    ElmRDXBase::SetFlagEx(flag);
}

void ElmRDXArea::ClearFlagEx(unsigned flag)
{
    for (ElmRDXLine& line : m_lines)
        line.ClearFlagEx(flag);
    ElmRDXBase::ClearFlagEx(flag);
}

void ElmRDXArea::Add(const ElmRDXLine& line) { m_lines.push_back(line); }
void ElmRDXArea::Reserve(int n)
{
    // A negative n cast to size_t would become a huge request and make reserve throw, so zero and
    // below are ignored.
    if (n > 0)
        m_lines.reserve(static_cast<size_t>(n));
}
void ElmRDXArea::Clear() { m_lines.clear(); }
int ElmRDXArea::GetCount() const { return static_cast<int>(m_lines.size()); }

ElmRDXLine* ElmRDXArea::Get(int i)
{
    return (i < 0 || i >= GetCount()) ? nullptr : &m_lines[static_cast<size_t>(i)];
}

const ElmRDXLine* ElmRDXArea::Get(int i) const
{
    return (i < 0 || i >= GetCount()) ? nullptr : &m_lines[static_cast<size_t>(i)];
}

ElmRDXLine* ElmRDXArea::GetSLID() { return m_lines.empty() ? nullptr : &m_lines.front(); }
ElmRDXLine* ElmRDXArea::GetELID() { return m_lines.empty() ? nullptr : &m_lines.back(); }

// ------------------------------------------------------------- ElmRDXVector

ElmRDXVector::ElmRDXVector() = default;
ElmRDXVector::ElmRDXVector(const ElmRDXVector& src) = default;
VKV_SHAPE_COMMON(ElmRDXVector, ElmRDXBase, VKV_ID_VECTOR)

bool ElmRDXVector::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXVector, ElmRDXBase)
    t->m_pid = m_pid;
    t->m_hang = m_hang;
    t->m_vang = m_vang;
    // This assignment also switches the target's ring between sampled and list form when the two
    // differ.
    t->m_circle = m_circle;
    t->m_distPoint = m_distPoint;
    return true;
}

void ElmRDXVector::Draw(Brushwork& draw) { m_pid.Draw(draw); }

void ElmRDXVector::DrawSupportVector(Brushwork& draw) { draw.DrawLine(m_pid.GetNPoint(), m_distPoint); }

namespace {

// Ring points 0, step, 2 step ... (the last one before the end), for a coarser circle.
size_t ringSpan(size_t n, size_t step) { return ((n - 1) / step) * step; }

} // namespace

void ElmRDXVector::DrawSupportCircle(Brushwork& draw)
{
    const int n = m_circle.GetCount();
    // Also protects ringSpan, whose n - 1 would wrap around for an unsigned 0.
    if (n < 2)
        return;
    // The centre is the vector's own drawing point, not the centre stored in m_circle.
    const GPoint3d& c = m_pid.GetNPoint();
    const GPoint3d first = m_circle.Get(0);
    // The radius is measured to ring point 0 only, and the step derived from it serves the whole
    // ring. A step of 0 means the ring is drawn as a dot.
    const size_t step = vkvRingStep(draw, c, Ortho::GetDistance(c, first), static_cast<size_t>(n));
    if (step == 0) {
        vkvDotFor(draw, c);
        return;
    }
    const int k = static_cast<int>(step);
    // Last index reached by whole steps: with n = 360 and step 7 it is (359 / 7) * 7 = 357, so the
    // closing segment below runs between points 357 and 0.
    const int last = static_cast<int>(ringSpan(static_cast<size_t>(n), step));
    GPoint3d prev = first;
    for (int i = k; i <= last; i += k) {
        const GPoint3d p = m_circle.Get(i);
        draw.DrawLine(prev, p);
        prev = p;
    }
    draw.DrawLine(first, prev);
}

void ElmRDXVector::DrawFillCircle(Brushwork& draw)
{
    // Set before the early returns, so the fill mode stays switched on even when no triangle is
    // drawn.
    draw.SetPolygonMode(Brushwork::FaceBoth, Brushwork::ModeFill);
    const int n = m_circle.GetCount();
    if (n < 2)
        return;
    const GPoint3d& c = m_pid.GetNPoint();
    const GPoint3d first = m_circle.Get(0);
    const size_t step = vkvRingStep(draw, c, Ortho::GetDistance(c, first), static_cast<size_t>(n));
    if (step == 0) // the ring's dot covers it
        return;
    const int k = static_cast<int>(step);
    const int last = static_cast<int>(ringSpan(static_cast<size_t>(n), step));
    // The closing triangle, between the last point used and point 0; the loop below fills the rest
    // of the fan from point 0 up to that last point.
    draw.DrawTriangle(c, first, m_circle.Get(last));
    GPoint3d prev = first;
    for (int i = k; i <= last; i += k) {
        const GPoint3d p = m_circle.Get(i);
        draw.DrawTriangle(c, prev, p);
        prev = p;
    }
}

// --------------------------------------------------------------- ElmRDXPole

ElmRDXPole::ElmRDXPole() = default;
ElmRDXPole::ElmRDXPole(const ElmRDXPole& src) = default;
VKV_SHAPE_COMMON(ElmRDXPole, ElmRDXBase, VKV_ID_POLE)

bool ElmRDXPole::CopyTo(GLShape& target) const
{
    // The vector inside is an element itself, so it is copied through its own CopyTo, base part
    // included.
    VKV_COPY_BEGIN(ElmRDXPole, ElmRDXBase)
    m_vid.CopyTo(t->m_vid);
    t->m_length = m_length;
    t->m_dim = m_dim;
    t->m_start = m_start;
    t->m_end = m_end;
    return true;
}

void ElmRDXPole::Draw(Brushwork&) {}

// Both rings are walked up to the shorter one's length, so rings of unequal
// size never read past an end.
void ElmRDXPole::DrawSupport(Brushwork& draw)
{
    const int n = std::min(m_start.GetCount(), m_end.GetCount());
    if (n < 2)
        return;
    const GPoint3d s0 = m_start.Get(0);
    const GPoint3d e0 = m_end.Get(0);
    const GPoint3d& c = m_start.Center();
    // One step, taken from the start ring, serves both rings, so that equal indices stay paired
    // along the cylinder.
    const size_t step = vkvRingStep(draw, c, Ortho::GetDistance(c, s0), static_cast<size_t>(n));
    if (step == 0) { // thinner than a pixel: its axis
        draw.DrawLine(c, m_end.Center());
        return;
    }
    const int k = static_cast<int>(step);
    const int last = static_cast<int>(ringSpan(static_cast<size_t>(n), step));
    GPoint3d s = s0, e = e0;
    // Each pass draws one segment on either ring and the side line at its far end. With n = 8 and
    // step 3, last is 6: the passes cover 0 to 3 and 3 to 6, with side lines at 3 and 6. The three
    // lines after the loop close both rings and add the side line at point 0.
    for (int i = 0; i + k <= last; i += k) {
        const GPoint3d sn = m_start.Get(i + k);
        const GPoint3d en = m_end.Get(i + k);
        draw.DrawLine(s, sn);
        draw.DrawLine(e, en);
        draw.DrawLine(sn, en);
        s = sn;
        e = en;
    }
    draw.DrawLine(s0, s);
    draw.DrawLine(e0, e);
    draw.DrawLine(s0, e0);
}

void ElmRDXPole::DrawFill(Brushwork& draw)
{
    const int n = std::min(m_start.GetCount(), m_end.GetCount());
    if (n == 0)
        return;
    // Unit direction from the ring's centre out to the point, used as the surface normal so that
    // shading follows the round side.
    auto normal = [](const GPoint3d& p, const GPoint3d& centre) {
        GPoint3d d = p;
        d -= centre;
        d.ToUnit();
        return d;
    };
    const size_t count = static_cast<size_t>(n);
    // A single point has no ring to thin out, so vkvRingStep is not asked and step 1 is used.
    const size_t step = n < 2 ? 1
                              : vkvRingStep(draw, m_start.Center(),
                                            Ortho::GetDistance(m_start.Center(), m_start.Get(0)), count);
    if (step == 0) // the axis drawn by DrawSupport covers it
        return;
    const size_t last = n < 2 ? 0 : ringSpan(count, step);
    std::vector<GPoint3d> points;
    std::vector<GPoint3d> normals;
    // Enough for the finest case: step 1 makes n + 1 passes of two points each, which is 2n + 2.
    points.reserve(2 * static_cast<size_t>(n) + 2);
    normals.reserve(2 * static_cast<size_t>(n) + 2);
    // Runs one step past last, and that extra pass maps to index 0 to close the strip. With n = 8
    // and step 3, i takes 0, 3, 6, 9 and k takes 0, 3, 6, 0, giving 8 points.
    for (size_t i = 0; i <= last + step; i += step) {
        const int k = static_cast<int>(i > last ? 0 : i);
        const GPoint3d s = m_start.Get(k);
        const GPoint3d e = m_end.Get(k);
        // Start and end points alternate, which is the order a strip needs; each normal is pushed
        // alongside its point so both arrays stay in step.
        points.push_back(s);
        normals.push_back(normal(s, m_start.Center()));
        points.push_back(e);
        normals.push_back(normal(e, m_end.Center()));
    }
    draw.DrawTriangle(points.data(), normals.data(), static_cast<int>(points.size()));
}

// ---------------------------------------------------------------- ElmRDXBox

ElmRDXBox::ElmRDXBox() = default;
ElmRDXBox::ElmRDXBox(const ElmRDXBox& src) = default;
VKV_SHAPE_COMMON(ElmRDXBox, ElmRDXBase, VKV_ID_BOX)

bool ElmRDXBox::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXBox, ElmRDXBase)
    for (int i = 0; i < 4; ++i) {
        t->m_pid[i] = m_pid[i];
        t->m_top[i] = m_top[i];
    }
    t->m_heigth = m_heigth;
    return true;
}

void ElmRDXBox::Draw(Brushwork&) {}

// ------------------------------------------------------------- ElmRDXDtlane

ElmRDXDtlane::ElmRDXDtlane() = default;
ElmRDXDtlane::ElmRDXDtlane(const ElmRDXDtlane& src) = default;
VKV_SHAPE_COMMON(ElmRDXDtlane, ElmRDXBase, VKV_ID_DTLANE)

bool ElmRDXDtlane::CopyTo(GLShape& target) const
{
    // Fields are listed one by one: a new member must be added here as well, while the defaulted
    // copy constructor, and so Clone, picks it up by itself.
    VKV_COPY_BEGIN(ElmRDXDtlane, ElmRDXBase)
    t->m_dist = m_dist;
    t->m_pid = m_pid;
    t->m_dir = m_dir;
    t->m_apara = m_apara;
    t->m_r = m_r;
    t->m_slope = m_slope;
    t->m_cant = m_cant;
    t->m_lw = m_lw;
    t->m_rw = m_rw;
    t->m_pointL = m_pointL;
    t->m_pointR = m_pointR;
    return true;
}

void ElmRDXDtlane::Draw(Brushwork& draw)
{
    // With the peculiar flag the order of the tests matters: the radius is checked before m_apara,
    // so a straight station is not taken for an arc when its m_apara is zero too. A radius of 500
    // with m_apara 0 is coloured as an arc, and with m_apara 150 as a transition curve.
    draw.SetPointSize(5.0f);
    if (!IsPeculiarFlag())
        draw.SetColor(VkvAttribute().color);
    else if (Ortho::IsNear(m_r, kStraightRadius))
        draw.SetColor(vkvColor(255, 255, 255, 255)); // straight
    else if (Ortho::IsNearZero(m_apara))
        draw.SetColor(vkvColor(255, 0, 255, 0)); // circular arc
    else
        draw.SetColor(vkvColor(255, 0, 0, 255)); // transition curve
    m_pid.Draw(draw);
}

// -------------------------------------------------------- ElmRDXDtlaneArray

ElmRDXDtlaneArray::ElmRDXDtlaneArray() = default;
ElmRDXDtlaneArray::ElmRDXDtlaneArray(const ElmRDXDtlaneArray& src) = default;
VKV_SHAPE_COMMON(ElmRDXDtlaneArray, ElmRDXBase, VKV_ID_DTLANEARRAY)

bool ElmRDXDtlaneArray::CopyTo(GLShape& target) const
{
    // Only the pointers are copied, so both arrays then refer to the same stations, which must
    // outlive their use in either.
    VKV_COPY_BEGIN(ElmRDXDtlaneArray, ElmRDXBase)
    t->m_stations = m_stations;
    return true;
}

void ElmRDXDtlaneArray::Draw(Brushwork& draw)
{
    draw.SetColor(VkvAttribute().color);
    draw.SetLineWidth(VkvAttribute().lineWidth);
    // A lone station is not drawn, not even as a point, though colour and line width have been set
    // by then.
    if (m_stations.size() < 2)
        return;
    // A null entry breaks the polyline: for A, null, C neither segment is drawn, while A and C
    // still get their points in the second loop.
    for (size_t i = 1; i < m_stations.size(); ++i) {
        if (m_stations[i - 1] && m_stations[i])
            draw.DrawLine(m_stations[i - 1]->PID().GetNPoint(), m_stations[i]->PID().GetNPoint());
    }
    // The points come after the segments, because each station's Draw changes the colour the
    // segments rely on.
    for (ElmRDXDtlane* station : m_stations) {
        if (station)
            station->Draw(draw);
    }
}

// Stores the pointer as given, null included; Draw skips nulls.
void ElmRDXDtlaneArray::Add(ElmRDXDtlane* station) { m_stations.push_back(station); }
void ElmRDXDtlaneArray::Clear() { m_stations.clear(); }
int ElmRDXDtlaneArray::GetCount() const { return static_cast<int>(m_stations.size()); }

ElmRDXDtlane* ElmRDXDtlaneArray::Get(int i) const
{
    // Null can also be an entry stored as null, so loops should stop at GetCount() rather than at
    // the first null.
    return (i < 0 || i >= GetCount()) ? nullptr : m_stations[static_cast<size_t>(i)];
}

// --------------------------------------------------------------- ElmRDXNode

ElmRDXNode::ElmRDXNode() = default;
ElmRDXNode::ElmRDXNode(const ElmRDXNode& src) = default;
VKV_SHAPE_COMMON(ElmRDXNode, ElmRDXBase, VKV_ID_NODE)

bool ElmRDXNode::CopyTo(GLShape& target) const
{
    VKV_COPY_BEGIN(ElmRDXNode, ElmRDXBase)
    t->m_pid = m_pid;
    return true;
}

void ElmRDXNode::Draw(Brushwork& draw)
{
    draw.SetPointSize(5.0f);
    draw.SetColor(VkvAttribute().color);
    m_pid.Draw(draw);
}

// --------------------------------------------------------------- ElmRDXLane

ElmRDXLane::ElmRDXLane() = default;
ElmRDXLane::ElmRDXLane(const ElmRDXLane& src) = default;
VKV_SHAPE_COMMON(ElmRDXLane, ElmRDXBase, VKV_ID_LANE)

bool ElmRDXLane::CopyTo(GLShape& target) const
{
    // The links to nodes and lanes are copied as plain numbers. nodes() resolves them in the table
    // the target belongs to, so they name the same shapes only if that table uses the same
    // numbers.
    VKV_COPY_BEGIN(ElmRDXLane, ElmRDXBase)
    t->m_noDtlane = m_noDtlane;
    t->m_noBLID = m_noBLID;
    t->m_noFLID = m_noFLID;
    t->m_noBNID = m_noBNID;
    t->m_noFNID = m_noFNID;
    t->m_jct = m_jct;
    t->m_noBLID2 = m_noBLID2;
    t->m_noBLID3 = m_noBLID3;
    t->m_noBLID4 = m_noBLID4;
    t->m_noFLID2 = m_noFLID2;
    t->m_noFLID3 = m_noFLID3;
    t->m_noFLID4 = m_noFLID4;
    t->m_noClossID = m_noClossID;
    t->m_span = m_span;
    t->m_lcnt = m_lcnt;
    t->m_lno = m_lno;
    t->m_noDereDB = m_noDereDB;
    return true;
}

namespace {

const ElmRDXNode* asNode(const GLShape* shape)
{
    if (!shape)
        return nullptr;
    // The id settles the usual case without a dynamic_cast. The static_cast relies on VKV_ID_NODE
    // being reported only by ElmRDXNode or classes derived from it; a derived node with another id
    // is still found by the cast below.
    if (shape->GetID() == VKV_ID_NODE)
        return static_cast<const ElmRDXNode*>(shape);
    return dynamic_cast<const ElmRDXNode*>(shape);
}

} // namespace

bool ElmRDXLane::nodes(const ElmRDXNode*& back, const ElmRDXNode*& fwd) const
{
    // Looked up anew on each call, so a changed node number or table takes effect at the next
    // draw. On false the outputs may be untouched or only half filled, so callers use them only on
    // true.
    const GLShapeTable* table = GetBelongingTable();
    if (!table)
        return false;
    back = asNode(table->GetShape(m_noBNID));
    fwd = asNode(table->GetShape(m_noFNID));
    return back && fwd;
}

void ElmRDXLane::Draw(Brushwork& draw)
{
    draw.SetColor(VkvAttribute().color);
    draw.SetLineWidth(VkvAttribute().lineWidth);
    const ElmRDXNode* back = nullptr;
    const ElmRDXNode* fwd = nullptr;
    if (nodes(back, fwd))
        draw.DrawLine(back->PID().GetNPoint(), fwd->PID().GetNPoint());
    // Tested even when a node is missing; GetArrowPoints then yields three equal points, a
    // triangle without area.
    if (IsArrowFlag())
        DrawArrow(draw);
}

void ElmRDXLane::DrawArrow(Brushwork& draw)
{
    GPoint3d a[3];
    GetArrowPoints(a);
    draw.DrawTriangle(a[0], a[1], a[2]);
}

void ElmRDXLane::GetArrowPoints(GPoint3d out[3]) const
{
    const ElmRDXNode* back = nullptr;
    const ElmRDXNode* fwd = nullptr;
    if (nodes(back, fwd)) {
        VKVComputeArrow(back->PID().GetNPoint(), fwd->PID().GetNPoint(), VkvAttribute().arrowLength, out);
        return;
    }
    out[0] = out[1] = out[2] = GPoint3d();
}

// Keeps the order of adding and does not filter duplicates.
void ElmRDXLane::AddNoDereEB(unsigned no) { m_noDereDB.push_back(no); }

unsigned ElmRDXLane::GetNoDereDB(int i) const
{
    return (i < 0 || i >= GetCountNoDereDB()) ? 0u : m_noDereDB[static_cast<size_t>(i)];
}

int ElmRDXLane::GetCountNoDereDB() const { return static_cast<int>(m_noDereDB.size()); }
void ElmRDXLane::ClearNoDereDB() { m_noDereDB.clear(); }
