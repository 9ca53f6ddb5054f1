// Segment and box test, and the viewing pyramid tests.

#include "Ortho3d.h"

#include <algorithm>
#include <cmath>

// Tests segments against an axis-aligned box, and points, segments and boxes against a viewing
// pyramid. The box test clips the segment's three plane projections and stops at the first that
// misses. The pyramid tests move their input into view coordinates, with the eye at the origin
// looking along -Z, and compare y and x relative to depth with two stored slopes. The two setters
// fill the slopes and the matrices independently, so their order does not matter.
bool GLine3d::Intersect(const GArea3d& box) const
{
    GLine part;
    const GRect xy(box.p0.x, box.p0.y, box.p1.x, box.p1.y);
    if (Ortho::Clipping(xy, GLine(GPoint(p0.x, p0.y), GPoint(p1.x, p1.y)), &part) == -1)
        return false;
    const GRect xz(box.p0.x, box.p0.z, box.p1.x, box.p1.z);
    if (Ortho::Clipping(xz, GLine(GPoint(p0.x, p0.z), GPoint(p1.x, p1.z)), &part) == -1)
        return false;
    const GRect yz(box.p0.y, box.p0.z, box.p1.y, box.p1.z);
    return Ortho::Clipping(yz, GLine(GPoint(p0.y, p0.z), GPoint(p1.y, p1.z)), &part) != -1;
}

// The view matrices are rebuilt as soon as the eye vectors change, so the
// const tests only read the record.
struct InSightJudge::State
{
    PerspectiveParam param;
    GPoint3d eye[3] = {GPoint3d(0, 0, 0), GPoint3d(0, 0, -1), GPoint3d(0, 1, 0)};
    GMatrix3d view;
    GMatrix3d inverse;
    // Largest |y| / -z and |x| / -z inside the pyramid. Both stay 1 until SetPerspectiveParam
    // derives them.
    double tV = 1.0;
    double tH = 1.0;
};

InSightJudge::InSightJudge() : state_(new State) {}
InSightJudge::InSightJudge(const InSightJudge& o) : state_(new State(*o.state_)) {}

InSightJudge& InSightJudge::operator=(const InSightJudge& o)
{
    if (this != &o)
        *state_ = *o.state_;
    return *this;
}

InSightJudge::~InSightJudge() { delete state_; }

void InSightJudge::SetPerspectiveParam(const PerspectiveParam& p)
{
    state_->param = p;
    // The top plane lies half the field of view off the axis: fovy 90 gives tan(45 degrees) = 1,
    // and aspect 2 makes tH 2.
    state_->tV = std::tan(Ortho::DegToRad(p.fovy) / 2);
    state_->tH = state_->tV * p.aspect;
}

void InSightJudge::SetEyeVectors(const GPoint3d* v)
{
    for (int i = 0; i < 3; ++i)
        state_->eye[i] = v[i];
    Ortho3d::CalcViewMatrix(state_->eye, state_->view, &state_->inverse);
}

namespace {
// 0 before the near plane; beyond the side pair: -1 (c >= 0) or -2; inside: 1 (c >= 0) or 2.
int Code(double c, double z, double nearDist, double slope)
{
    if (z > -nearDist)
        return 0;
    // With a positive near distance z is negative here, so the sign of c alone tells the side. For
    // slope 1, c = 5 at z = -2 gives 2.5 and code -1.
    const bool beyond = std::fabs(c / z) > slope;
    if (c >= 0)
        return beyond ? -1 : 1;
    return beyond ? -2 : 2;
}
} // namespace

bool InSightJudge::IsIn(const GPoint3d& p) const
{
    const GPoint3d v = state_->view.Transform(p);
    return v.z <= -state_->param.zNear && std::fabs(v.y / v.z) <= state_->tV &&
           std::fabs(v.x / v.z) <= state_->tH;
}

bool InSightJudge::IsIn(const GLine3d& line) const
{
    const GPoint3d a = state_->view.Transform(line.p0);
    const GPoint3d b = state_->view.Transform(line.p1);
    const double n = state_->param.zNear;
    const int c1 = Code(a.y, a.z, n, state_->tV), c2 = Code(b.y, b.z, n, state_->tV);
    // Equal codes of 0, -1 or -2 put both ends outside the same plane, so nothing between them is
    // visible. Ends with different codes are kept, since the segment may cross the pyramid.
    if (c1 == c2 && c1 <= 0)
        return false;
    const int e1 = Code(a.x, a.z, n, state_->tH), e2 = Code(b.x, b.z, n, state_->tH);
    return e1 != e2 || e1 > 0;
}

bool InSightJudge::IsIn(const GArea3d& box) const
{
    const GPoint3d& lo = box.p0;
    const GPoint3d& hi = box.p1;
    GArea3d v;
    v.SetInvalidArea3d();
    for (int k = 0; k < 8; ++k) {
        const GPoint3d corner((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
        v.Expand(state_->view.Transform(corner));
    }
    const double n = state_->param.zNear;
    const double zmin = v.p0.z;
    if (zmin > -n)
        return false;
    // The pyramid is widest at the deepest z, so a box whose lowest y is above the top plane even
    // there is outside. A lowest value of 20 at z = -6 gives 3.3 against slope 1.
    if (Code(v.p0.y, zmin, n, state_->tV) == -1 || Code(v.p1.y, zmin, n, state_->tV) == -2)
        return false;
    if (Code(v.p0.x, zmin, n, state_->tH) == -1 || Code(v.p1.x, zmin, n, state_->tH) == -2)
        return false;
    return true;
}

// The pyramid is the intersection of five half-spaces in view coordinates:
// z <= -near, |y| <= tV (-z), |x| <= tH (-z). The segment is clipped against each
// in turn on its parameter (Liang-Barsky), so the result lies in the pyramid.
int InSightJudge::Clipping(GLine3d& line) const
{
    const GPoint3d a = state_->view.Transform(line.p0);
    const GPoint3d b = state_->view.Transform(line.p1);
    const double n = state_->param.zNear, tV = state_->tV, tH = state_->tH;
    // f(p) <= 0 inside each half-space.
    const auto f = [&](int k, const GPoint3d& p) {
        switch (k) {
        case 0:
            return p.z + n;
        case 1:
            return p.y + tV * p.z;
        case 2:
            return -p.y + tV * p.z;
        case 3:
            return p.x + tH * p.z;
        default:
            return -p.x + tH * p.z;
        }
    };
    double t0 = 0.0, t1 = 1.0;
    for (int k = 0; k < 5; ++k) {
        const double fa = f(k, a), fb = f(k, b);
        if (fa > 0 && fb > 0)
            return 0;
        if (fa <= 0 && fb <= 0)
            continue;
        // Exactly one of the two values is positive, so the divisor is not zero. For y falling
        // from 10 to 0 at z = -5 with slope 1, t is 5 / (5 + 5) = 0.5, where y = 5.
        const double t = fa / (fa - fb);
        if (fa > 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return 0;
    // Returning early spares an unclipped segment the rounding of a trip through view and inverse.
    if (t0 == 0.0 && t1 == 1.0)
        return 1;
    const GPoint3d d = b - a;
    line.p0 = state_->inverse.Transform(a + d * t0);
    line.p1 = state_->inverse.Transform(a + d * t1);
    return 2;
}
