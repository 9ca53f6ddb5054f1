/*
 * Projects object points to window points and back, using the combined matrix and its inverse,
 * both prepared once in the constructor. The directions differ in y: ToWindowXY gives it
 * downwards, ToObjectXYZ takes it upwards, so a result must be flipped before it is fed back.
 */
#include "GluProject.h"

#include <algorithm>

GluProject::GluProject(const GMatrix3d& modelview, const GMatrix3d& projection, const int viewport[4])
{
    // Row-vector product: a point goes through the modelview first, then the projection.
    const GMatrix3d ab = modelview.Multiply(projection);
    // Transposed while copying, because the arrays are applied to column vectors.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            project_[r * 4 + c] = ab.m[c * 4 + r];
    GMatrix inverse;
    invertible_ = ab.GetMtrx().Inverse(&inverse) && inverse.Row() == 4 && inverse.Col() == 4;
    // Without an inverse this is filled with zeros, and ToObjectXYZ refuses to use it.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            unproject_[r * 4 + c] = invertible_ ? inverse.Get(c, r) : 0.0;
    std::copy(viewport, viewport + 4, viewport_);
}

bool GluProject::ToWindowXY(const GPoint3d& p, GPoint& out) const
{
    const double v[4] = {p.x, p.y, p.z, 1.0};
    double q[4];
    for (int r = 0; r < 4; ++r)
        q[r] = project_[r * 4] * v[0] + project_[r * 4 + 1] * v[1] + project_[r * 4 + 2] * v[2] +
               project_[r * 4 + 3] * v[3];
    if (Ortho::IsNearZero(q[3]))
        return false;
    const double w = viewport_[2], h = viewport_[3];
    out.x = (q[0] / q[3] + 1.0) * w * 0.5 + viewport_[0];
    // With height 600 and viewport y 0, a normalized y of 1 gives 0 and -1 gives 600.
    out.y = h - ((q[1] / q[3] + 1.0) * h * 0.5 + viewport_[1]);
    const double depth = (q[2] / q[3] + 1.0) * 0.5;
    // out is already written when this is false.
    return Ortho::CmpVal(out.x, 0.0) >= 0 && Ortho::CmpVal(out.y, 0.0) >= 0 && Ortho::CmpVal(depth, 1.0) < 0;
}

bool GluProject::ToObjectXYZ(const GPoint3d& w, GPoint3d& out) const
{
    if (!invertible_)
        return false;
    // Maps the window to -1..1: x 400 in a width of 800 starting at 0 becomes 0.
    const double n[4] = {(w.x - viewport_[0]) * 2.0 / viewport_[2] - 1.0,
                         (w.y - viewport_[1]) * 2.0 / viewport_[3] - 1.0, w.z * 2.0 - 1.0, 1.0};
    double r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = unproject_[i * 4] * n[0] + unproject_[i * 4 + 1] * n[1] + unproject_[i * 4 + 2] * n[2] +
               unproject_[i * 4 + 3] * n[3];
    if (Ortho::IsNearZero(r[3]))
        return false;
    out = GPoint3d(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
    return true;
}
