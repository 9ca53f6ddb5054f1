#pragma once
// 4x4 affine transformation acting on row vectors [x y z 1]; the 16 values
// are in the order OpenGL's matrix calls take.

#include "GMatrix.h"
#include "GPoint3d.h"

class GMatrix3d
{
public:
    // Element 4r + c; the translation is in elements 12, 13, 14.
    double m[16];

    GMatrix3d();
    // Copies the 16 elements when m is 4 x 4; otherwise the identity.
    GMatrix3d(const GMatrix& src);
    GMatrix3d(const GMatrix3d& src);
    GMatrix3d& operator=(const GMatrix3d& src);

    GMatrix3d& Identity();
    GMatrix3d& MoveTo(double dx, double dy, double dz);
    GMatrix3d& Scale(double sx, double sy, double sz);
    GMatrix3d& ScaleAt(double sx, double sy, double sz, const GPoint3d& p);
    GMatrix3d& Rotate(double angle, char axis);
    GMatrix3d& RotateX(double angle) { return Rotate(angle, 0); }
    GMatrix3d& RotateY(double angle) { return Rotate(angle, 1); }
    GMatrix3d& RotateZ(double angle) { return Rotate(angle, 2); }

    GPoint3d Transform(const GPoint3d& p) const
    {
        return GPoint3d(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                        p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                        p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
    }
    void Transform(GPoint3d* p) const { *p = Transform(*p); }
    void Transform(double* x, double* y, double* z) const
    {
        const GPoint3d r = Transform(GPoint3d(*x, *y, *z));
        *x = r.x;
        *y = r.y;
        *z = r.z;
    }

    GMatrix3d& Multiply(const GMatrix3d& b);
    GMatrix3d Multiply(const GMatrix3d& b) const;
    bool GetInverse(GMatrix3d* out) const;

    // 4 x 4 view borrowing the 16 elements above.
    const GMatrix& GetMtrx() const { return mtrx_; }

private:
    GMatrix mtrx_;
};

GMatrix3d operator+(const GMatrix3d& a, const GMatrix3d& b);
GMatrix3d operator-(const GMatrix3d& a, const GMatrix3d& b);
GMatrix3d operator*(const GMatrix3d& a, const GMatrix3d& b);
GMatrix3d operator*(const GMatrix3d& a, double f);
GMatrix3d operator*(double f, const GMatrix3d& a);
GMatrix3d operator/(const GMatrix3d& a, double f);
