// 2D affine transformation.

#include "GMatrix2d.h"
#include "GMatrix.h"
#include "GRect.h"

#include <cmath>

// Reads the row-major elements in pairs: e[0] and e[1] form the first row, e[4] and e[5] the
// translation.
GMatrix2d::GMatrix2d(const GMatrix& m)
{
    if (m.Row() == 3 && m.Col() == 2 && m.GetElms()) {
        const double* e = m.GetElms();
        m00 = e[0];
        m01 = e[1];
        m10 = e[2];
        m11 = e[3];
        m20 = e[4];
        m21 = e[5];
    }
}

GMatrix2d& GMatrix2d::Identity()
{
    *this = GMatrix2d();
    return *this;
}

// Adding to row 2 alone puts the shift after whatever the matrix already does. The other changing
// methods here also append their step, so the order of calls is the order in which a point meets
// them.
GMatrix2d& GMatrix2d::MoveTo(double dx, double dy)
{
    m20 += dx;
    m21 += dy;
    return *this;
}

// Scales whole columns, translation included, because the step applies to points already moved: a
// shift of 5 followed by sx = 2 ends as a shift of 10.
GMatrix2d& GMatrix2d::Scale(double sx, double sy)
{
    m00 *= sx;
    m10 *= sx;
    m20 *= sx;
    m01 *= sy;
    m11 *= sy;
    m21 *= sy;
    return *this;
}

GMatrix2d& GMatrix2d::ScaleAt(double sx, double sy, double cx, double cy)
{
    m00 *= sx;
    m10 *= sx;
    m01 *= sy;
    m11 *= sy;
    // Only the translation depends on the fixed point. With m20 = 5, cx = 1 and sx = 2 it becomes
    // (5 - 1) * 2 + 1 = 9.
    m20 = (m20 - cx) * sx + cx;
    m21 = (m21 - cy) * sy + cy;
    return *this;
}

GMatrix2d& GMatrix2d::Rotate(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    double* rows[3][2] = {{&m00, &m01}, {&m10, &m11}, {&m20, &m21}};
    for (auto& row : rows) {
        // Both old values are saved first, since each new element needs the two of them. A quarter
        // turn takes (1, 0) to (0, 1).
        const double u = *row[0], v = *row[1];
        *row[0] = u * c - v * s;
        *row[1] = v * c + u * s;
    }
    return *this;
}

GMatrix2d& GMatrix2d::RotateAt(double angle, double cx, double cy)
{
    MoveTo(-cx, -cy);
    Rotate(angle);
    return MoveTo(cx, cy);
}

// Swapping the columns swaps x and y of the transformed point, which also reverses orientation.
GMatrix2d& GMatrix2d::ChangeAxis()
{
    std::swap(m00, m01);
    std::swap(m10, m11);
    std::swap(m20, m21);
    return *this;
}

// Length of the image of the unit x vector, not the sx last passed to Scale: from the identity, a
// quarter turn followed by Scale(2, 3) gives 3 here.
double GMatrix2d::ScaleX() const { return std::sqrt(m00 * m00 + m01 * m01); }
double GMatrix2d::ScaleY() const { return std::sqrt(m10 * m10 + m11 * m11); }
double GMatrix2d::Angle() const { return std::atan2(m01, m00); }

// Subtracting the image of the origin removes the translation, which leaves the determinant m00 *
// m11 - m10 * m01. It is negative for a mirroring matrix, such as the identity after Scale(1, -1).
bool GMatrix2d::TurnOver() const
{
    const GPoint o = Transform(GPoint(0, 0));
    const GPoint a = Transform(GPoint(1, 0));
    const GPoint b = Transform(GPoint(0, 1));
    return (a.x - o.x) * (b.y - o.y) - (b.x - o.x) * (a.y - o.y) < 0;
}

// The result applies this matrix first and b second, so this translation also passes through b's
// linear part before b's own shift is added.
GMatrix2d GMatrix2d::Multiply(const GMatrix2d& b) const
{
    return GMatrix2d(m00 * b.m00 + m01 * b.m10, m00 * b.m01 + m01 * b.m11, m10 * b.m00 + m11 * b.m10,
                     m10 * b.m01 + m11 * b.m11, m20 * b.m00 + m21 * b.m10 + b.m20,
                     m20 * b.m01 + m21 * b.m11 + b.m21);
}

GMatrix2d& GMatrix2d::Multiply(const GMatrix2d& b)
{
    *this = static_cast<const GMatrix2d&>(*this).Multiply(b);
    return *this;
}

bool GMatrix2d::GetInverse(GMatrix2d* out) const
{
    // Completes the 3 x 2 form with the column 0, 0, 1. The inverse of such a matrix has the same
    // last column, so elements 2, 5 and 8 need not be copied back.
    double a[9] = {m00, m01, 0.0, m10, m11, 0.0, m20, m21, 1.0};
    double inv[9];
    int perm[3];
    if (!Ortho::GjInverse(a, inv, perm, 3))
        return false;
    // A null out just tests whether the matrix can be inverted.
    if (out)
        *out = GMatrix2d(inv[0], inv[1], inv[3], inv[4], inv[6], inv[7]);
    return true;
}

GMatrix2d operator*(const GMatrix2d& a, const GMatrix2d& b) { return a.Multiply(b); }

// Adds element by element; to chain two transformations, use the product.
GMatrix2d operator+(const GMatrix2d& a, const GMatrix2d& b)
{
    return GMatrix2d(a.m00 + b.m00, a.m01 + b.m01, a.m10 + b.m10, a.m11 + b.m11, a.m20 + b.m20,
                     a.m21 + b.m21);
}

GMatrix2d operator-(const GMatrix2d& a, const GMatrix2d& b)
{
    return GMatrix2d(a.m00 - b.m00, a.m01 - b.m01, a.m10 - b.m10, a.m11 - b.m11, a.m20 - b.m20,
                     a.m21 - b.m21);
}

GMatrix2d operator*(const GMatrix2d& a, double f)
{
    return GMatrix2d(Ortho::GuardedMul(a.m00, f), Ortho::GuardedMul(a.m01, f), Ortho::GuardedMul(a.m10, f),
                     Ortho::GuardedMul(a.m11, f), Ortho::GuardedMul(a.m20, f), Ortho::GuardedMul(a.m21, f));
}

GMatrix2d operator*(double f, const GMatrix2d& a) { return a * f; }

GMatrix2d operator/(const GMatrix2d& a, double f)
{
    return GMatrix2d(Ortho::GuardedDiv(a.m00, f), Ortho::GuardedDiv(a.m01, f), Ortho::GuardedDiv(a.m10, f),
                     Ortho::GuardedDiv(a.m11, f), Ortho::GuardedDiv(a.m20, f), Ortho::GuardedDiv(a.m21, f));
}

bool Ortho::MakeMatrix(const GPoint& from, int fromAxes, const GPoint& to, int toAxes, double scale,
                       double angle, GMatrix2d* out)
{
    if (!out)
        return false;
    // Only bits that differ between the two codes have an effect: 5 and 1 give 4, which swaps the
    // axes without the flip of y.
    const int axes = fromAxes ^ toAxes;
    // The source point goes to the origin first, so that the turn, swap and scale act about it;
    // the last step carries it to the target point.
    out->Identity().MoveTo(-from.x, -from.y);
    if (std::fabs(angle) > GetValueZero())
        out->Rotate(angle);
    if (axes & 4)
        out->ChangeAxis();
    if (axes & 1)
        out->Scale(scale, -scale);
    else
        out->Scale(scale, scale);
    out->MoveTo(to.x, to.y);
    return false;
}

bool Ortho::MakeMatrix(const GRect& from, int fromAxes, const GRect& to, int toAxes, GMatrix2d* out)
{
    const double fw = from.Width(), fh = from.Height();
    const double tw = to.Width(), th = to.Height();
    const double s1 = (toAxes == 4 ? tw : th) / (fromAxes == 4 ? fw : fh);
    const double s2 = (toAxes == 4 ? th : tw) / (fromAxes == 4 ? fh : fw);
    // The smaller ratio makes the source fit in both directions. With both codes 0, a 100 x 50
    // source and a 200 x 200 target give 200 / 50 = 4 and 200 / 100 = 2, so the scale is 2.
    const double scale = s1 < s2 ? s1 : s2;
    return MakeMatrix(from.Center(), fromAxes, to.Center(), toAxes, scale, 0.0, out);
}
