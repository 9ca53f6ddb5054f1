/*
 * Extends the planar point with z and adds a separate spatial vector type. GPoint3d derives from
 * GPoint and redefines arithmetic and length to include z, but without virtual methods, so code
 * that holds it as a GPoint sees just x and y. GVector3d has no base and adds dot and cross
 * products, on which its direction tests rest. As in the plane, points use the IsZero tolerance
 * and vectors IsNearZero.
 */
#pragma once
// Spatial point and vector.

#include "GPoint.h"

// Converts implicitly to GPoint, and copying it into one drops z. The inherited Angle still
// measures in the XY plane.
class GPoint3d : public GPoint
{
public:
    double z = 0.0;

    GPoint3d() = default;
    GPoint3d(double x_, double y_, double z_) : GPoint(x_, y_), z(z_) {}
    GPoint3d(const GPoint3d&) = default;
    GPoint3d& operator=(const GPoint3d&) = default;

    double& Z() { return z; }
    const double& Z() const { return z; }
    int IZ() const { return Ortho::RoundInt(z); }
    // Makes the loss of z explicit where a planar point is wanted.
    GPoint GetPoint() const { return GPoint(x, y); }

    // Hides the GPoint operator of the same name, which would leave z untouched.
    GPoint3d& operator+=(const GPoint3d& p)
    {
        x += p.x;
        y += p.y;
        z += p.z;
        return *this;
    }
    GPoint3d& operator-=(const GPoint3d& p)
    {
        x -= p.x;
        y -= p.y;
        z -= p.z;
        return *this;
    }
    GPoint3d& operator*=(double f)
    {
        x = Ortho::GuardedMul(x, f);
        y = Ortho::GuardedMul(y, f);
        z = Ortho::GuardedMul(z, f);
        return *this;
    }
    GPoint3d& operator/=(double f)
    {
        x = Ortho::GuardedDiv(x, f);
        y = Ortho::GuardedDiv(y, f);
        z = Ortho::GuardedDiv(z, f);
        return *this;
    }

    // Replaces the planar length only for calls made on a GPoint3d: (2, 3, 6) gives 7 here, but
    // the root of 13 through a GPoint reference.
    double Length() const { return std::sqrt(x * x + y * y + z * z); }
    // Scales to unit length unless the length is within the zero tolerance.
    GPoint3d& ToUnit()
    {
        // All three divisions need the original length, so it is computed before any coordinate
        // changes.
        const double len = Length();
        if (!Ortho::IsZero(len)) {
            x /= len;
            y /= len;
            z /= len;
        }
        return *this;
    }
    GPoint3d GetUnit() const
    {
        GPoint3d p(*this);
        p.ToUnit();
        return p;
    }
    // The three angles follow the cyclic order x-y, y-z, z-x. The first letter is the axis passed
    // first to GetAngle, so AngleZX passes z before x.
    double AngleXY() const { return Ortho::GetAngle(x, y); }
    double AngleYZ() const { return Ortho::GetAngle(y, z); }
    double AngleZX() const { return Ortho::GetAngle(z, x); }
};

// Comparing with a plain GPoint selects the planar operator instead, and z is then ignored.
inline bool operator==(const GPoint3d& a, const GPoint3d& b)
{
    return Ortho::IsZero(a.x - b.x) && Ortho::IsZero(a.y - b.y) && Ortho::IsZero(a.z - b.z);
}
inline bool operator!=(const GPoint3d& a, const GPoint3d& b) { return !(a == b); }
inline GPoint3d operator+(const GPoint3d& a, const GPoint3d& b)
{
    return GPoint3d(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline GPoint3d operator-(const GPoint3d& a, const GPoint3d& b)
{
    return GPoint3d(a.x - b.x, a.y - b.y, a.z - b.z);
}
// Needed beside the GPoint version, which would return a planar point without z.
inline GPoint3d operator-(const GPoint3d& a) { return GPoint3d(-a.x, -a.y, -a.z); }
inline GPoint3d operator*(const GPoint3d& a, double f)
{
    GPoint3d r(a);
    r *= f;
    return r;
}
inline GPoint3d operator*(double f, const GPoint3d& a)
{
    GPoint3d r(a);
    r *= f;
    return r;
}
inline GPoint3d operator/(const GPoint3d& a, double f)
{
    GPoint3d r(a);
    r /= f;
    return r;
}

// A direction in space, kept apart from GPoint3d so that the two do not mix by accident; Traver
// takes a point and returns it shifted.
class GVector3d
{
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    GVector3d() = default;
    GVector3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
    GVector3d(const GVector3d&) = default;
    GVector3d& operator=(const GVector3d&) = default;

    double& X() { return x; }
    double& Y() { return y; }
    double& Z() { return z; }
    const double& X() const { return x; }
    const double& Y() const { return y; }
    const double& Z() const { return z; }

    GVector3d& operator+=(const GVector3d& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    GVector3d& operator-=(const GVector3d& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    GVector3d& operator*=(double f)
    {
        x = Ortho::GuardedMul(x, f);
        y = Ortho::GuardedMul(y, f);
        z = Ortho::GuardedMul(z, f);
        return *this;
    }
    GVector3d& operator/=(double f)
    {
        x = Ortho::GuardedDiv(x, f);
        y = Ortho::GuardedDiv(y, f);
        z = Ortho::GuardedDiv(z, f);
        return *this;
    }

    double Length() const { return std::sqrt(x * x + y * y + z * z); }
    double AngleXY() const { return Ortho::GetAngle(x, y); }
    double AngleYZ() const { return Ortho::GetAngle(y, z); }
    double AngleZX() const { return Ortho::GetAngle(z, x); }
    // Scales to unit length unless the length is within the near-zero tolerance.
    GVector3d& ToUnit()
    {
        const double len = Length();
        // A vector this short is left unchanged, because dividing by a length near zero would blow
        // up rounding errors. Callers that need length 1 must rule this case out first.
        if (!Ortho::IsNearZero(len)) {
            x /= len;
            y /= len;
            z /= len;
        }
        return *this;
    }
    bool IsZeroVector() const { return Ortho::IsNearZero(x) && Ortho::IsNearZero(y) && Ortho::IsNearZero(z); }
    // Parallel vectors, in the same or opposite sense, have a zero cross product. Its components
    // grow with both lengths, so long vectors must agree more closely in direction to pass than
    // short ones.
    bool IsParallel(const GVector3d& v) const
    {
        const GVector3d c = CrossProduct(v);
        return Ortho::IsNearZero(c.x) && Ortho::IsNearZero(c.y) && Ortho::IsNearZero(c.z);
    }
    // The dot product is not divided by the lengths, and it is zero for a zero vector, which
    // therefore counts as perpendicular as well as parallel.
    bool IsPerpendicular(const GVector3d& v) const { return Ortho::IsNearZero(DotProduct(v)); }
    double DotProduct(const GVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    // Right-handed and dependent on order: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and the
    // swapped order gives (0, 0, -1).
    GVector3d CrossProduct(const GVector3d& v) const
    {
        return GVector3d(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
    }
    GPoint3d Traver(const GPoint3d& p) const { return GPoint3d(p.x + x, p.y + y, p.z + z); }
    GVector3d ReverseVector() const { return GVector3d(-x, -y, -z); }
    // Turns in place about the X (0), Y (1) or Z (any other code) axis.
    GVector3d& RotateAxis(double angle, char axis);
};

// Each axis has to match on its own, so two equal vectors may lie slightly further apart than the
// tolerance along a diagonal.
inline bool operator==(const GVector3d& a, const GVector3d& b)
{
    return Ortho::IsNearZero(a.x - b.x) && Ortho::IsNearZero(a.y - b.y) && Ortho::IsNearZero(a.z - b.z);
}
inline bool operator!=(const GVector3d& a, const GVector3d& b) { return !(a == b); }
inline GVector3d operator+(const GVector3d& a, const GVector3d& b)
{
    return GVector3d(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline GVector3d operator-(const GVector3d& a, const GVector3d& b)
{
    return GVector3d(a.x - b.x, a.y - b.y, a.z - b.z);
}
// Works on a copy, so a keeps its value while the guarded member operator does the scaling.
inline GVector3d operator*(const GVector3d& a, double f)
{
    GVector3d r(a);
    r *= f;
    return r;
}
inline GVector3d operator*(double f, const GVector3d& a)
{
    GVector3d r(a);
    r *= f;
    return r;
}
inline GVector3d operator/(const GVector3d& a, double f)
{
    GVector3d r(a);
    r /= f;
    return r;
}
