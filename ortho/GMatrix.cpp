// General matrix.

#include "GMatrix.h"
#include "OrthoBase.h"

#include <algorithm>
#include <vector>

// Empty state from the member initialisers: 0 x 0 with no storage. Code below tests elms_ for null
// to recognise it.
GMatrix::GMatrix() = default;

// A zero dimension leaves the matrix empty even when elms is given. A borrowed array must hold
// rows * cols values and outlive this object, as only the pointer is kept.
GMatrix::GMatrix(unsigned short rows, unsigned short cols, double* elms)
{
    if (rows == 0 || cols == 0)
        return;
    rows_ = rows;
    cols_ = cols;
    if (elms) {
        elms_ = elms;
        borrowed_ = true;
    } else {
        elms_ = new double[static_cast<size_t>(rows) * cols];
        borrowed_ = false;
        Identity();
    }
}

// The copy owns its storage even when m borrows, so it stays valid after the borrowed array is
// gone.
GMatrix::GMatrix(const GMatrix& m)
{
    if (!m.elms_)
        return;
    rows_ = m.rows_;
    cols_ = m.cols_;
    const size_t n = static_cast<size_t>(rows_) * cols_;
    elms_ = new double[n];
    std::copy(m.elms_, m.elms_ + n, elms_);
}

// Assigning an empty matrix changes nothing. With equal shapes the values go into the present
// storage, so a borrowing target writes through to the caller's array; with different shapes it
// drops the borrowed array and owns new storage.
GMatrix& GMatrix::operator=(const GMatrix& m)
{
    if (this == &m || !m.elms_)
        return *this;
    const size_t n = static_cast<size_t>(m.rows_) * m.cols_;
    if (m.rows_ != rows_ || m.cols_ != cols_ || !elms_) {
        // Allocated and filled before the old storage is released, so a failed allocation leaves
        // this matrix as it was.
        double* fresh = new double[n];
        std::copy(m.elms_, m.elms_ + n, fresh);
        release();
        elms_ = fresh;
        rows_ = m.rows_;
        cols_ = m.cols_;
        borrowed_ = false;
    } else {
        std::copy(m.elms_, m.elms_ + n, elms_);
    }
    return *this;
}

GMatrix::~GMatrix() { release(); }

// Frees owned storage only. The dimensions stay as they are, so a caller that goes on using the
// object must set them along with new storage.
void GMatrix::release()
{
    if (!borrowed_)
        delete[] elms_;
    elms_ = nullptr;
    borrowed_ = false;
}

double GMatrix::Get(int r, int c) const
{
    if (!elms_ || r < 0 || c < 0 || r >= rows_ || c >= cols_)
        return 0.0;
    // Row-major index: in a 3 x 2 matrix, row 2, column 1 is element 2 * 2 + 1 = 5.
    return elms_[r * cols_ + c];
}

void GMatrix::Set(int r, int c, double v)
{
    if (!elms_ || r < 0 || c < 0 || r >= rows_ || c >= cols_)
        return;
    elms_[r * cols_ + c] = v;
}

GMatrix& GMatrix::Identity()
{
    for (int r = 0; r < rows_; ++r) {
        double* row = rowPtr(r);
        for (int c = 0; c < cols_; ++c)
            row[c] = (r == c) ? 1.0 : 0.0;
    }
    return *this;
}

GMatrix GMatrix::Transpose() const
{
    GMatrix t(cols_, rows_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            t.Set(c, r, Get(r, c));
    return t;
}

bool GMatrix::Inverse(GMatrix* out) const
{
    if (!out || !elms_ || rows_ != cols_)
        return false;
    const int n = rows_;
    // GjInverse gets a copy to work on, so this matrix is kept even if the inversion fails, and
    // out may point to this matrix.
    std::vector<double> work(elms_, elms_ + n * n);
    std::vector<double> inv(static_cast<size_t>(n) * n);
    std::vector<int> perm(n);
    if (!Ortho::GjInverse(work.data(), inv.data(), perm.data(), n))
        return false;
    // Borrows inv only until the assignment to out copies the values.
    GMatrix result(rows_, cols_, inv.data());
    *out = result;
    return true;
}

// When the shapes differ, the result is a plain copy of a.
GMatrix operator+(const GMatrix& a, const GMatrix& b)
{
    GMatrix r(a);
    if (a.Row() == b.Row() && a.Col() == b.Col() && b.GetElms() && r.GetElms()) {
        const int n = a.Row() * a.Col();
        double* e = r.GetElms();
        const double* f = b.GetElms();
        for (int i = 0; i < n; ++i)
            e[i] += f[i];
    }
    return r;
}

GMatrix operator-(const GMatrix& a, const GMatrix& b)
{
    GMatrix r(a);
    if (a.Row() == b.Row() && a.Col() == b.Col() && b.GetElms() && r.GetElms()) {
        const int n = a.Row() * a.Col();
        double* e = r.GetElms();
        const double* f = b.GetElms();
        for (int i = 0; i < n; ++i)
            e[i] -= f[i];
    }
    return r;
}

// The result starts as the identity from the constructor and keeps that value, at a.Row() x
// b.Col(), when the inner dimensions do not match.
GMatrix operator*(const GMatrix& a, const GMatrix& b)
{
    GMatrix r(a.Row(), b.Col());
    if (r.GetElms() && b.Row() == a.Col() && a.GetElms() && b.GetElms()) {
        for (int i = 0; i < a.Row(); ++i)
            for (int j = 0; j < b.Col(); ++j) {
                double s = 0.0;
                for (int k = 0; k < a.Col(); ++k)
                    s += a.Get(i, k) * b.Get(k, j);
                r.Set(i, j, s);
            }
    }
    return r;
}

GMatrix operator*(const GMatrix& a, double f)
{
    GMatrix r(a);
    double* e = r.GetElms();
    const int n = r.Row() * r.Col();
    for (int i = 0; e && i < n; ++i)
        e[i] = Ortho::GuardedMul(e[i], f);
    return r;
}

GMatrix operator*(double f, const GMatrix& a) { return a * f; }

GMatrix operator/(const GMatrix& a, double f)
{
    GMatrix r(a);
    double* e = r.GetElms();
    const int n = r.Row() * r.Col();
    for (int i = 0; e && i < n; ++i)
        e[i] = Ortho::GuardedDiv(e[i], f);
    return r;
}
