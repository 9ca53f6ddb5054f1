/*
 * Offers two ways to keep an angle together with its unit. GAngle carries a unit code at run time
 * and converts on request, while GAngleRad, GAngleDeg and GAngleDms fix the unit in the type and
 * convert through constructors. All of them store one double, whose meaning depends on that unit.
 */
#pragma once
// Angle values in radians, degrees or packed degree-minute-second (D.MMSSsss).

#include "OrthoBase.h"

class GAngle
{
public:
    // Unit codes of Type().
    enum : char
    {
        Radian = 0,
        Degree = 1,
        Dms = 2
    };

    GAngle() = default;
    // The code is stored unchecked, and value must already be in that unit.
    GAngle(double value, char type) : type_(type), value_(value) {}
    GAngle(const GAngle&) = default;
    GAngle& operator=(const GAngle&) = default;

    double Angle() const { return value_; }
    char Type() const { return type_; }

    double GetRad() const;
    double GetDeg() const;
    double GetDms() const;
    // Relabels without converting: v replaces the old angle. ToRad is the call that keeps the
    // angle and changes its unit.
    void SetRad(double v)
    {
        value_ = v;
        type_ = Radian;
    }
    void SetDeg(double v)
    {
        value_ = v;
        type_ = Degree;
    }
    void SetDms(double v)
    {
        value_ = v;
        type_ = Dms;
    }
    GAngle& ToRad();
    GAngle& ToDeg();
    GAngle& ToDms();

private:
    char type_ = Radian;
    double value_ = 0.0;
};

class GAngleDeg;
class GAngleDms;

class GAngleRad
{
public:
    GAngleRad() = default;
    // Not explicit, so a bare number is silently taken as radians: 90 becomes 90 rad, not a right
    // angle.
    GAngleRad(double v) : value_(v) {}
    GAngleRad(const GAngleRad&) = default;
    GAngleRad(const GAngleDeg& a);
    GAngleRad(const GAngleDms& a);
    GAngleRad& operator=(const GAngleRad&) = default;

    double Value() const { return value_; }
    double& Value() { return value_; }
    GAngleDeg GetDeg() const;
    GAngleDms GetDms() const;
    void SetDeg(const GAngleDeg& a);
    void SetDms(const GAngleDms& a);

private:
    double value_ = 0.0;
};

class GAngleDeg
{
public:
    GAngleDeg() = default;
    GAngleDeg(double v) : value_(v) {}
    GAngleDeg(const GAngleDeg&) = default;
    GAngleDeg(const GAngleRad& a);
    GAngleDeg(const GAngleDms& a);
    GAngleDeg& operator=(const GAngleDeg&) = default;

    double Value() const { return value_; }
    double& Value() { return value_; }
    GAngleRad GetRad() const;
    GAngleDms GetDms() const;
    void SetRad(const GAngleRad& a);
    void SetDms(const GAngleDms& a);

private:
    double value_ = 0.0;
};

class GAngleDms
{
public:
    GAngleDms() = default;
    // Expects the packed form. Plain arithmetic on it does not carry: 1.30 + 1.30 gives 2.60,
    // which reads as 2 degrees 60 minutes and not 3 degrees.
    GAngleDms(double v) : value_(v) {}
    GAngleDms(const GAngleDms&) = default;
    GAngleDms(const GAngleRad& a);
    GAngleDms(const GAngleDeg& a);
    GAngleDms& operator=(const GAngleDms&) = default;

    double Value() const { return value_; }
    double& Value() { return value_; }
    GAngleRad GetRad() const;
    GAngleDeg GetDeg() const;
    void SetRad(const GAngleRad& a);
    void SetDeg(const GAngleDeg& a);
    Ortho::DmsData GetDmsData() const;
    void SetDmsData(const Ortho::DmsData& d);

private:
    double value_ = 0.0;
};
