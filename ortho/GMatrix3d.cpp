// 4x4 affine transformation with its elements inside the object.

#include "GMatrix3d.h"

#include <algorithm>
#include <cmath>

namespace {
// Row-major 4 x 4 identity, with the ones at elements 0, 5, 10 and 15.
const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// mtrx_ borrows m, so a change made to m is at once visible through the matrix view with no
// copying back.
GMatrix3d::GMatrix3d() : mtrx_(4, 4, m) { std::copy(kIdentity, kIdentity + 16, m); }

GMatrix3d::GMatrix3d(const GMatrix& src) : mtrx_(4, 4, m)
{
    if (src.Row() == 4 && src.Col() == 4 && src.GetElms())
        std::copy(src.GetElms(), src.GetElms() + 16, m);
    else
        std::copy(kIdentity, kIdentity + 16, m);
}

// Written out because a memberwise copy would give mtrx_ its own storage, cut off from m. Here the
// view is bound to this object's array and only the values are copied.
GMatrix3d::GMatrix3d(const GMatrix3d& src) : mtrx_(4, 4, m) { std::copy(src.m, src.m + 16, m); }

// Leaves mtrx_ alone: it already looks at this object's m.
GMatrix3d& GMatrix3d::operator=(const GMatrix3d& src)
{
    std::copy(src.m, src.m + 16, m);
    return *this;
}

GMatrix3d& GMatrix3d::Identity()
{
    std::copy(kIdentity, kIdentity + 16, m);
    return *this;
}

GMatrix3d& GMatrix3d::MoveTo(double dx, double dy, double dz)
{
    m[12] += dx;
    m[13] += dy;
    m[14] += dz;
    return *this;
}

GMatrix3d& GMatrix3d::Scale(double sx, double sy, double sz)
{
    // Includes row 3, so the translation gathered so far is scaled too.
    for (int r = 0; r < 4; ++r) {
        m[4 * r] *= sx;
        m[4 * r + 1] *= sy;
        m[4 * r + 2] *= sz;
    }
    return *this;
}

GMatrix3d& GMatrix3d::ScaleAt(double sx, double sy, double sz, const GPoint3d& p)
{
    // Stops before row 3, as the translation must be scaled about p below. Element 12 = 5 with p.x
    // = 1 and sx = 2 becomes 9.
    for (int r = 0; r < 3; ++r) {
        m[4 * r] *= sx;
        m[4 * r + 1] *= sy;
        m[4 * r + 2] *= sz;
    }
    m[12] = (m[12] - p.x) * sx + p.x;
    m[13] = (m[13] - p.y) * sy + p.y;
    m[14] = (m[14] - p.z) * sz + p.z;
    return *this;
}

GMatrix3d& GMatrix3d::Rotate(double angle, char axis)
{
    const double s = std::sin(angle), c = std::cos(angle);
    int i, j;
    // The pairs run in cyclic order, y to z, z to x, x to y, so a positive angle has the same
    // sense about each axis. For code 1, a quarter turn takes (0, 0, 1) to (1, 0, 0).
    if (axis == 0) {
        i = 1;
        j = 2;
    } else if (axis == 1) {
        i = 2;
        j = 0;
    } else {
        i = 0;
        j = 1;
    }
    for (int r = 0; r < 4; ++r) {
        const double u = m[4 * r + i], v = m[4 * r + j];
        m[4 * r + i] = u * c - v * s;
        m[4 * r + j] = v * c + u * s;
    }
    return *this;
}

// Applies this matrix first, then b. The product is a separate matrix, so b may be this same
// object.
GMatrix3d GMatrix3d::Multiply(const GMatrix3d& b) const { return GMatrix3d(mtrx_ * b.mtrx_); }

GMatrix3d& GMatrix3d::Multiply(const GMatrix3d& b)
{
    *this = static_cast<const GMatrix3d&>(*this).Multiply(b);
    return *this;
}

bool GMatrix3d::GetInverse(GMatrix3d* out) const
{
    double a[16];
    std::copy(m, m + 16, a);
    // Restores the affine last column, which sums and scalings can alter: two identities added
    // hold 2 in element 15. Transform does not read that column either.
    a[3] = a[7] = a[11] = 0.0;
    a[15] = 1.0;
    double inv[16];
    int perm[4];
    if (!Ortho::GjInverse(a, inv, perm, 4))
        return false;
    if (out)
        std::copy(inv, inv + 16, out->m);
    return true;
}

// The operators work on all 16 elements through the borrowed views, then copy the 4 x 4 result
// into a new object with its own view.
GMatrix3d operator+(const GMatrix3d& a, const GMatrix3d& b) { return GMatrix3d(a.GetMtrx() + b.GetMtrx()); }
GMatrix3d operator-(const GMatrix3d& a, const GMatrix3d& b) { return GMatrix3d(a.GetMtrx() - b.GetMtrx()); }
GMatrix3d operator*(const GMatrix3d& a, const GMatrix3d& b) { return GMatrix3d(a.GetMtrx() * b.GetMtrx()); }
GMatrix3d operator*(const GMatrix3d& a, double f) { return GMatrix3d(a.GetMtrx() * f); }
GMatrix3d operator*(double f, const GMatrix3d& a) { return GMatrix3d(a.GetMtrx() * f); }
GMatrix3d operator/(const GMatrix3d& a, double f) { return GMatrix3d(a.GetMtrx() / f); }
