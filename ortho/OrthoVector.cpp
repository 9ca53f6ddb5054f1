// Distances, products and Gauss-Jordan inversion.

#include "Ortho.h"

#include <cmath>
#include <utility>

double Ortho::GetDistance(const GPoint& a, const GPoint& b) { return std::sqrt(GetSqrDistance(a, b)); }

// Leaves out the square root, which is enough for comparing distances.
double Ortho::GetSqrDistance(const GPoint& a, const GPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

double Ortho::DotProduct(const GVector2d& a, const GVector2d& b) { return a.x * b.x + a.y * b.y; }
// Positive if b lies counter-clockwise of a: (1, 0) and (0, 1) give 1.
double Ortho::CrossProduct(const GVector2d& a, const GVector2d& b) { return a.x * b.y - a.y * b.x; }
double Ortho::DotProduct(const GPoint& a, const GPoint& b) { return a.x * b.x + a.y * b.y; }
double Ortho::CrossProduct(const GPoint& a, const GPoint& b) { return a.x * b.y - a.y * b.x; }
GVector2d Ortho::GetVector2d(const GPoint& p0, const GPoint& p1)
{
    return GVector2d(p1.x - p0.x, p1.y - p0.y);
}
GPoint Ortho::Traver(const GPoint& p, const GVector2d& v) { return GPoint(p.x + v.x, p.y + v.y); }

// Compares axis by axis, so the tolerance forms a cube, not a ball.
bool Ortho::IsNearPoint3d(const GPoint3d& a, const GPoint3d& b)
{
    return IsNear(a.x, b.x) && IsNear(a.y, b.y) && IsNear(a.z, b.z);
}

double Ortho::GetDistance(const GPoint3d& a, const GPoint3d& b) { return std::sqrt(GetSqrDistance(a, b)); }

double Ortho::GetSqrDistance(const GPoint3d& a, const GPoint3d& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

double Ortho::DotProduct(const GVector3d& a, const GVector3d& b) { return a.DotProduct(b); }
GVector3d Ortho::CrossProduct(const GVector3d& a, const GVector3d& b) { return a.CrossProduct(b); }
double Ortho::DotProduct(const GPoint3d& a, const GPoint3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

GPoint3d Ortho::CrossProduct(const GPoint3d& a, const GPoint3d& b)
{
    return GPoint3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

GVector3d Ortho::GetVector3d(const GPoint3d& p0, const GPoint3d& p1)
{
    return GVector3d(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
}

GPoint3d Ortho::Traver(const GPoint3d& p, const GVector3d& v)
{
    return GPoint3d(p.x + v.x, p.y + v.y, p.z + v.z);
}

// Applies the row operations that reduce a to the identity to inv, which starts as the identity. a
// is destroyed. On false, inv may hold a partial result and must not be used.
bool Ortho::GjInverse(double* a, double* inv, int* perm, int n)
{
    if (n <= 0)
        return false;
    for (int i = 0; i < n; ++i) {
        perm[i] = i;
        for (int c = 0; c < n; ++c)
            inv[i * n + c] = (i == c) ? 1.0 : 0.0;
    }
    for (int j = 0; j < n; ++j) {
        int best = j;
        for (int t = j + 1; t < n; ++t) {
            // The largest magnitude in the column becomes the pivot, which limits rounding errors;
            // rows are exchanged in perm only.
            if (std::fabs(a[perm[t] * n + j]) > std::fabs(a[perm[best] * n + j]))
                best = t;
        }
        std::swap(perm[j], perm[best]);
        const int r = perm[j];
        double* ar = a + r * n;
        double* ir = inv + r * n;
        // A zero pivot means the matrix has no inverse.
        if (ar[j] == 0.0 || !std::isfinite(ar[j]))
            return false;
        const double d = 1.0 / ar[j];
        ar[j] = 1.0;
        // Earlier columns of the pivot row are already zero, so a needs work only from j + 1 on,
        // while the row of inv can be filled anywhere and is scaled in full.
        for (int c = j + 1; c < n; ++c)
            ar[c] *= d;
        for (int c = 0; c < n; ++c)
            ir[c] *= d;
        for (int k = 0; k < n; ++k) {
            if (k == j)
                continue;
            // k runs over positions in perm, so rows used as pivots before are cleared as well,
            // and only the current pivot row is passed over.
            const int q = perm[k];
            double* aq = a + q * n;
            double* iq = inv + q * n;
            const double f = aq[j];
            for (int c = j + 1; c < n; ++c)
                aq[c] -= f * ar[c];
            for (int c = 0; c < n; ++c)
                iq[c] -= f * ir[c];
            aq[j] = 0.0;
        }
    }
    // Row perm[k] holds row k of the inverse: put the rows in order.
    for (int k = 0; k < n; ++k) {
        if (perm[k] == k)
            continue;
        // Orders the rows by swaps, without a second matrix. With perm = (1, 2, 0), rows 0 and 1
        // are swapped and the entry 0 becomes 1; then rows 1 and 2 are swapped and perm is in
        // order.
        const int src = perm[k];
        for (int c = 0; c < n; ++c)
            std::swap(inv[k * n + c], inv[src * n + c]);
        // The row that sat at k now sits at src.
        for (int m = k + 1; m < n; ++m) {
            // Without this update a later step would fetch the row from k, where it no longer is.
            if (perm[m] == k) {
                perm[m] = src;
                break;
            }
        }
        perm[k] = k;
    }
    // A tiny but nonzero pivot passes the test above and can still overflow the result, which is
    // caught here.
    for (int i = 0; i < n * n; ++i) {
        if (!std::isfinite(inv[i]))
            return false;
    }
    return true;
}

// Turns the components as if they were a point and changes the vector in place. The returned
// reference allows calls to be chained.
GVector3d& GVector3d::RotateAxis(double angle, char axis)
{
    GMatrix3d m;
    m.Rotate(angle, axis);
    const GPoint3d p = m.Transform(GPoint3d(x, y, z));
    x = p.x;
    y = p.y;
    z = p.z;
    return *this;
}
