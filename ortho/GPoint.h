/*
 * Provides a planar point and a planar vector with the same coordinate layout and arithmetic, but
 * as separate types with no conversion between them. They differ in tolerance: points compare and
 * normalise with Ortho's IsZero, vectors with IsNearZero. Scaling by a number goes through
 * GuardedMul and GuardedDiv in both, and the free operators copy an operand and reuse the member
 * ones, so both forms give the same result.
 */
#pragma once
// Planar point and vector.

#include "OrthoBase.h"

#include <cmath>

class GPoint
{
public:
    double x = 0.0;
    double y = 0.0;

    GPoint() = default;
    GPoint(double x_, double y_) : x(x_), y(y_) {}
    GPoint(const GPoint&) = default;
    GPoint& operator=(const GPoint&) = default;

    double& X() { return x; }
    double& Y() { return y; }
    const double& X() const { return x; }
    const double& Y() const { return y; }
    int IX() const { return Ortho::RoundInt(x); }
    int IY() const { return Ortho::RoundInt(y); }

    GPoint& operator+=(const GPoint& p)
    {
        x += p.x;
        y += p.y;
        return *this;
    }
    GPoint& operator-=(const GPoint& p)
    {
        x -= p.x;
        y -= p.y;
        return *this;
    }
    // Changes the point in place; the guarded helper is applied to each coordinate on its own.
    GPoint& operator*=(double f)
    {
        x = Ortho::GuardedMul(x, f);
        y = Ortho::GuardedMul(y, f);
        return *this;
    }
    GPoint& operator/=(double f)
    {
        x = Ortho::GuardedDiv(x, f);
        y = Ortho::GuardedDiv(y, f);
        return *this;
    }

    double Length() const { return std::sqrt(x * x + y * y); }
    double Angle() const { return Ortho::GetAngle(x, y); }
    // Scales to unit length unless the length is within the zero tolerance.
    GPoint& ToUnit()
    {
        // Taken once before the divisions, as x changes before y is divided: (3, 4) has length 5
        // and becomes (0.6, 0.8).
        const double len = Length();
        if (!Ortho::IsZero(len)) {
            x /= len;
            y /= len;
        }
        return *this;
    }
    // Leaves this point unchanged. A point too close to the origin comes back as it is, so the
    // result is not certain to have length 1.
    GPoint GetUnit() const
    {
        GPoint p(*this);
        p.ToUnit();
        return p;
    }
};

// Compares within a tolerance on each axis. Such equality is not transitive: a may equal b and b
// equal c while a and c differ, so it does not suit hashing or strict ordering.
inline bool operator==(const GPoint& a, const GPoint& b)
{
    return Ortho::IsZero(a.x - b.x) && Ortho::IsZero(a.y - b.y);
}
inline bool operator!=(const GPoint& a, const GPoint& b) { return !(a == b); }
inline GPoint operator+(const GPoint& a, const GPoint& b) { return GPoint(a.x + b.x, a.y + b.y); }
inline GPoint operator-(const GPoint& a, const GPoint& b) { return GPoint(a.x - b.x, a.y - b.y); }
inline GPoint operator-(const GPoint& a) { return GPoint(-a.x, -a.y); }
inline GPoint operator*(const GPoint& a, double f)
{
    GPoint r(a);
    r *= f;
    return r;
}
// Repeats the copy-and-scale form so that the factor may stand on either side.
inline GPoint operator*(double f, const GPoint& a)
{
    GPoint r(a);
    r *= f;
    return r;
}
inline GPoint operator/(const GPoint& a, double f)
{
    GPoint r(a);
    r /= f;
    return r;
}

// Unlike a point, a vector has tests for direction and a turn about its own origin. Traver is the
// way it acts on a GPoint.
class GVector2d
{
public:
    double x = 0.0;
    double y = 0.0;

    GVector2d() = default;
    GVector2d(double x_, double y_) : x(x_), y(y_) {}
    GVector2d(const GVector2d&) = default;
    GVector2d& operator=(const GVector2d&) = default;

    double& X() { return x; }
    double& Y() { return y; }
    const double& X() const { return x; }
    const double& Y() const { return y; }

    GVector2d& operator+=(const GVector2d& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    GVector2d& operator-=(const GVector2d& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    GVector2d& operator*=(double f)
    {
        x = Ortho::GuardedMul(x, f);
        y = Ortho::GuardedMul(y, f);
        return *this;
    }
    GVector2d& operator/=(double f)
    {
        x = Ortho::GuardedDiv(x, f);
        y = Ortho::GuardedDiv(y, f);
        return *this;
    }

    double Length() const { return std::sqrt(x * x + y * y); }
    // Angle of the vector itself; the overload below first subtracts another vector.
    double Angle() const { return Ortho::GetAngle(x, y); }
    // Direction from v to this vector, both taken as points.
    double Angle(const GVector2d& v) const { return Ortho::GetAngle(x - v.x, y - v.y); }
    // Scales to unit length unless the length is within the near-zero tolerance.
    GVector2d& ToUnit()
    {
        const double len = Length();
        if (!Ortho::IsNearZero(len)) {
            x /= len;
            y /= len;
        }
        return *this;
    }
    // Turns counter-clockwise by angle.
    GVector2d& Rotate(double angle)
    {
        const double c = std::cos(angle), s = std::sin(angle);
        // The new x is held back until ny is computed from the old x. A quarter turn takes (1, 0)
        // to (0, 1).
        const double nx = x * c - y * s;
        const double ny = y * c + x * s;
        x = nx;
        y = ny;
        return *this;
    }
    // Tests the cross product as it stands, without dividing by the lengths, so the tolerance is
    // on an area and not an angle. Opposite directions count as parallel, and so does a zero
    // vector with any finite one.
    bool IsParallel(const GVector2d& v) const { return Ortho::IsNearZero(x * v.y - y * v.x); }
    // Uses the unscaled dot product, so vector lengths affect this test as well, and a zero vector
    // passes it too.
    bool IsPerpendicular(const GVector2d& v) const { return Ortho::IsNearZero(x * v.x + y * v.y); }
    // Tests each coordinate, while ToUnit tests the length.
    bool IsZeroVector() const { return Ortho::IsNearZero(x) && Ortho::IsNearZero(y); }
    double DotProduct(const GVector2d& v) const { return x * v.x + y * v.y; }
    // Returns the point shifted by this vector; p itself is not changed.
    GPoint Traver(const GPoint& p) const { return GPoint(p.x + x, p.y + y); }
    GVector2d ReverseVector() const { return GVector2d(-x, -y); }
};

// Tolerant like the point version, but with the near-zero limit that the vector tests also use.
inline bool operator==(const GVector2d& a, const GVector2d& b)
{
    return Ortho::IsNearZero(a.x - b.x) && Ortho::IsNearZero(a.y - b.y);
}
inline bool operator!=(const GVector2d& a, const GVector2d& b) { return !(a == b); }
inline GVector2d operator+(const GVector2d& a, const GVector2d& b) { return GVector2d(a.x + b.x, a.y + b.y); }
inline GVector2d operator-(const GVector2d& a, const GVector2d& b) { return GVector2d(a.x - b.x, a.y - b.y); }
inline GVector2d operator*(const GVector2d& a, double f)
{
    GVector2d r(a);
    r *= f;
    return r;
}
inline GVector2d operator*(double f, const GVector2d& a)
{
    GVector2d r(a);
    r *= f;
    return r;
}
inline GVector2d operator/(const GVector2d& a, double f)
{
    GVector2d r(a);
    r /= f;
    return r;
}
