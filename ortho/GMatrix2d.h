/*
 * Maps planar points by a 2 x 2 linear part plus a translation, starting as the identity. The
 * changing methods each append a step and return the matrix itself, so a mapping is built by
 * chaining calls and then applied with Transform. The third column is not stored, being 0, 0, 1
 * for an affine mapping.
 */
#pragma once
// 2D affine transformation acting on row vectors [x y 1].

#include "GPoint.h"

class GMatrix;

class GMatrix2d
{
public:
    // Rows (m00 m01), (m10 m11), (m20 m21); row 2 is the translation.
    double m00 = 1.0, m01 = 0.0;
    double m10 = 0.0, m11 = 1.0;
    double m20 = 0.0, m21 = 0.0;

    GMatrix2d() = default;
    GMatrix2d(double a00, double a01, double a10, double a11, double a20, double a21)
        : m00(a00), m01(a01), m10(a10), m11(a11), m20(a20), m21(a21)
    {}
    // Copies the six elements when m is 3 x 2; otherwise the identity.
    GMatrix2d(const GMatrix& m);
    GMatrix2d(const GMatrix2d&) = default;
    GMatrix2d& operator=(const GMatrix2d&) = default;

    GMatrix2d& Identity();
    GMatrix2d& MoveTo(double dx, double dy);
    GMatrix2d& Scale(double sx, double sy);
    GMatrix2d& ScaleAt(double sx, double sy, double cx, double cy);
    GMatrix2d& Rotate(double angle);
    GMatrix2d& RotateAt(double angle, double cx, double cy);
    GMatrix2d& ChangeAxis();

    double ScaleX() const;
    double ScaleY() const;
    double Angle() const;
    bool TurnOver() const;

    GPoint Transform(const GPoint& p) const
    {
        return GPoint(p.x * m00 + p.y * m10 + m20, p.x * m01 + p.y * m11 + m21);
    }
    void Transform(GPoint* p) const { *p = Transform(*p); }
    // Both results are worked out before either is written, because each one needs the old x and
    // y.
    void Transform(double* x, double* y) const
    {
        const double nx = *x * m00 + *y * m10 + m20;
        const double ny = *x * m01 + *y * m11 + m21;
        *x = nx;
        *y = ny;
    }

    // Chosen for any non-const object, even when the caller only wants the product: it overwrites
    // this matrix. operator* takes const references and so leaves both operands alone.
    GMatrix2d& Multiply(const GMatrix2d& m);
    GMatrix2d Multiply(const GMatrix2d& m) const;
    bool GetInverse(GMatrix2d* out) const;
};

GMatrix2d operator*(const GMatrix2d& a, const GMatrix2d& b);
GMatrix2d operator+(const GMatrix2d& a, const GMatrix2d& b);
GMatrix2d operator-(const GMatrix2d& a, const GMatrix2d& b);
GMatrix2d operator*(const GMatrix2d& a, double f);
GMatrix2d operator*(double f, const GMatrix2d& a);
GMatrix2d operator/(const GMatrix2d& a, double f);
