// Dense linear solvers, least squares and transformation fitting.

#include "Ortho.h"
#include "GFitting.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
// Moves the row with the largest magnitude in column k (earliest on ties) among
// perm[k..n-1] to perm[k]; returns that row.
int Pivot(const double* a, int* perm, int n, int cols, int k)
{
    int best = k;
    for (int i = k + 1; i < n; ++i) {
        if (std::fabs(a[perm[i] * cols + k]) > std::fabs(a[perm[best] * cols + k]))
            best = i;
    }
    // Only perm is exchanged. The rows of a stay where they are, so a right-hand side is reached
    // through the same index.
    std::swap(perm[k], perm[best]);
    return perm[k];
}

void Identity(int* perm, int n)
{
    for (int i = 0; i < n; ++i)
        perm[i] = i;
}

// Factors a in place. Read in perm order, the upper triangle holds the reduced rows and the part
// below the diagonal holds the multipliers. b, if given, is reduced along with the rows.
void Eliminate(double* a, double* b, int* perm, int n)
{
    Identity(perm, n);
    for (int k = 0; k + 1 < n; ++k) {
        const int p = Pivot(a, perm, n, n, k);
        const double* ap = a + p * n;
        for (int i = k + 1; i < n; ++i) {
            double* aq = a + perm[i] * n;
            const double f = aq[k] / ap[k];
            // The element would become zero, so its place keeps the multiplier, which LuSolve
            // applies later to its own right-hand side.
            aq[k] = f;
            for (int c = k + 1; c < n; ++c)
                aq[c] -= f * ap[c];
            if (b)
                b[perm[i]] -= f * b[p];
        }
    }
}

// Works from the last unknown up, since each row needs the unknowns after it. Unknown k is left in
// b[perm[k]].
void BackSubstitute(const double* a, double* b, const int* perm, int n)
{
    for (int k = n - 1; k >= 0; --k) {
        const int r = perm[k];
        double s = b[r];
        for (int j = k + 1; j < n; ++j)
            s -= b[perm[j]] * a[r * n + j];
        b[r] = s / a[r * n + k];
    }
}

// Moves unknown k from b[perm[k]] to b[k]. The copy is needed because writing in place would
// overwrite values not yet read.
void NaturalOrder(double* b, const int* perm, int n)
{
    std::vector<double> x(n);
    for (int k = 0; k < n; ++k)
        x[k] = b[perm[k]];
    std::copy(x.begin(), x.end(), b);
}
} // namespace

// Solves n equations for m - n right-hand sides, stored row by row with those sides in columns n
// and up. On success they hold the solutions and the left part is the identity.
bool Ortho::GaussJordan(double* a, int* perm, int n, int m)
{
    if (!a || !perm || n <= 0 || m < n)
        return false;
    Identity(perm, n);
    for (int k = 0; k < n; ++k) {
        const int p = Pivot(a, perm, n, m, k);
        double* ap = a + p * m;
        const double d = ap[k];
        for (int c = k + 1; c < m; ++c)
            ap[c] /= d;
        ap[k] = 1.0;
        // Clears column k in the rows above as well as below, so no back substitution is needed.
        for (int q = 0; q < n; ++q) {
            if (q == p)
                continue;
            double* aq = a + q * m;
            const double f = aq[k];
            for (int c = k + 1; c < m; ++c)
                aq[c] -= f * ap[c];
            aq[k] = 0.0;
        }
    }
    // Row perm[k] holds variable k: bring the right-hand sides into natural order.
    const int rhs = m - n;
    // Collected in a separate buffer because a row of a may be overwritten before its solution has
    // been read.
    std::vector<double> sol(static_cast<size_t>(n) * rhs);
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < rhs; ++c)
            sol[k * rhs + c] = a[perm[k] * m + n + c];
    for (int k = 0; k < n; ++k) {
        for (int c = 0; c < n; ++c)
            a[k * m + c] = (k == c) ? 1.0 : 0.0;
        for (int c = 0; c < rhs; ++c)
            a[k * m + n + c] = sol[k * rhs + c];
    }
    Identity(perm, n);
    return true;
}

// Replaces b by the solution and a by its factors. For rows (0, 2) and (4, 0) with b = (6, 8),
// perm becomes (1, 0), b holds (3, 2), and the final reordering gives (2, 3).
bool Ortho::Gauss(double* a, double* b, int* perm, int n)
{
    if (!a || !b || !perm || n <= 0)
        return false;
    Eliminate(a, b, perm, n);
    BackSubstitute(a, b, perm, n);
    NaturalOrder(b, perm, n);
    // Drops the row order, so a and perm cannot go on to LuSolve; LuDecomp keeps it for that
    // purpose.
    Identity(perm, n);
    return true;
}

bool Ortho::LuDecomp(double* a, int* perm, int n)
{
    if (!a || !perm || n <= 0)
        return false;
    Eliminate(a, nullptr, perm, n);
    return true;
}

// perm keeps the factorisation's row order, so one factorisation serves many solves.
bool Ortho::LuSolve(double* lu, double* b, int* perm, int n)
{
    if (!lu || !b || !perm || n <= 0)
        return false;
    // Forward substitution with the stored multipliers. It starts at 1 because the first pivot row
    // has none, and b[perm[j]] is final for every j below k.
    for (int k = 1; k < n; ++k) {
        const int r = perm[k];
        for (int j = 0; j < k; ++j)
            b[r] -= b[perm[j]] * lu[r * n + j];
    }
    BackSubstitute(lu, b, perm, n);
    NaturalOrder(b, perm, n);
    return true;
}

// Solves for one unit vector after another; each solution is a column of the inverse. a is left
// holding its factors.
bool Ortho::LuInverse(double* a, double* inv, int* perm, int n)
{
    if (!inv || !LuDecomp(a, perm, n))
        return false;
    std::vector<double> col(n);
    for (int j = 0; j < n; ++j) {
        // LuSolve leaves its solution in col, so the unit vector is built anew for each column.
        std::fill(col.begin(), col.end(), 0.0);
        col[j] = 1.0;
        LuSolve(a, col.data(), perm, n);
        for (int i = 0; i < n; ++i)
            inv[i * n + j] = col[i];
    }
    Identity(perm, n);
    return true;
}

// Least squares through the normal equations. With fewer rows than columns it takes the solution
// of smallest norm instead. If the product cannot be inverted the result is an empty matrix, which
// callers detect by its row count.
GMatrix ls_method(const GMatrix& A, const GMatrix& b)
{
    if (A.Col() == 0)
        return GMatrix();
    if (A.Row() != b.Row())
        return GMatrix(A.Col(), 1);
    const GMatrix At = A.Transpose();
    GMatrix inv;
    if (A.Row() < A.Col()) {
        if (!(A * At).Inverse(&inv))
            return GMatrix();
        return At * inv * b;
    }
    if (!(At * A).Inverse(&inv))
        return GMatrix();
    return inv * At * b;
}

// Fits x' = pa x + pb y + pc and y' = pa y - pb x + pd. Each point gives two equations, so two
// points are enough for the four unknowns.
GMatrix2d Helmert(const GPoint* from, const GPoint* to, int n)
{
    if (n <= 1 || !from || !to)
        return GMatrix2d();
    // Two rows per point must fit in an unsigned short: 2 * 32767 = 65534. Points beyond that are
    // ignored.
    n = std::min(n, 32767);
    GMatrix A(static_cast<unsigned short>(2 * n), 4), b(static_cast<unsigned short>(2 * n), 1);
    for (int i = 0; i < n; ++i) {
        const double x = from[i].x, y = from[i].y;
        const double row0[4] = {x, y, 1, 0};
        const double row1[4] = {y, -x, 0, 1};
        for (int c = 0; c < 4; ++c) {
            A.Set(2 * i, c, row0[c]);
            A.Set(2 * i + 1, c, row1[c]);
        }
        b.Set(2 * i, 0, to[i].x);
        b.Set(2 * i + 1, 0, to[i].y);
    }
    const GMatrix s = ls_method(A, b);
    if (s.Row() != 4)
        return GMatrix2d();
    const double pa = s.Get(0, 0), pb = s.Get(1, 0), pc = s.Get(2, 0), pd = s.Get(3, 0);
    // The order is the share of x in x' and y', then that of y, then the shift.
    return GMatrix2d(pa, -pb, pb, pa, pc, pd);
}

// Three points are needed for three unknowns per coordinate. x' and y' are fitted separately over
// the same matrix A.
GMatrix2d Affine(const GPoint* from, const GPoint* to, int n)
{
    if (n <= 2 || !from || !to)
        return GMatrix2d();
    n = std::min(n, 65535);
    const auto rows = static_cast<unsigned short>(n);
    GMatrix A(rows, 3), bx(rows, 1), by(rows, 1);
    for (int i = 0; i < n; ++i) {
        A.Set(i, 0, from[i].x);
        A.Set(i, 1, from[i].y);
        A.Set(i, 2, 1.0);
        bx.Set(i, 0, to[i].x);
        by.Set(i, 0, to[i].y);
    }
    const GMatrix sx = ls_method(A, bx);
    const GMatrix sy = ls_method(A, by);
    if (sx.Row() != 3 || sy.Row() != 3)
        return GMatrix2d();
    return GMatrix2d(sx.Get(0, 0), sy.Get(0, 0), sx.Get(1, 0), sy.Get(1, 0), sx.Get(2, 0), sy.Get(2, 0));
}
