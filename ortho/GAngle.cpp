// Angle value classes.

#include "GAngle.h"

// The default branch serves Radian and also an unknown unit code, whose value comes back
// unchanged; GetDeg and GetDms treat such a code the same way.
double GAngle::GetRad() const
{
    switch (type_) {
    case Degree:
        return Ortho::DegToRad(value_);
    case Dms:
        return Ortho::DmsToRad(value_);
    default:
        return value_;
    }
}

double GAngle::GetDeg() const
{
    switch (type_) {
    case Radian:
        return Ortho::RadToDeg(value_);
    case Dms:
        return Ortho::DmsToDeg(value_);
    default:
        return value_;
    }
}

double GAngle::GetDms() const
{
    switch (type_) {
    case Radian:
        // Goes through degrees because the packed form is built from a degree value: 1.5 degrees
        // packs as 1.30, meaning 1 degree 30 minutes.
        return Ortho::DegToDms(Ortho::RadToDeg(value_));
    case Degree:
        return Ortho::DegToDms(value_);
    default:
        return value_;
    }
}

GAngle& GAngle::ToRad()
{
    // The argument is evaluated while type_ still names the old unit; SetRad then replaces value
    // and unit together. Changing type_ first would make GetRad read the old number in the wrong
    // unit.
    SetRad(GetRad());
    return *this;
}
GAngle& GAngle::ToDeg()
{
    SetDeg(GetDeg());
    return *this;
}
GAngle& GAngle::ToDms()
{
    SetDms(GetDms());
    return *this;
}

// The converting constructors hold the arithmetic, and the getters and setters of these classes go
// through them. They are defined here because each class needs the others complete.
GAngleRad::GAngleRad(const GAngleDeg& a) : value_(Ortho::DegToRad(a.Value())) {}
GAngleRad::GAngleRad(const GAngleDms& a) : value_(Ortho::DmsToRad(a.Value())) {}
GAngleDeg GAngleRad::GetDeg() const { return GAngleDeg(*this); }
GAngleDms GAngleRad::GetDms() const { return GAngleDms(*this); }
void GAngleRad::SetDeg(const GAngleDeg& a) { *this = GAngleRad(a); }
void GAngleRad::SetDms(const GAngleDms& a) { *this = GAngleRad(a); }

GAngleDeg::GAngleDeg(const GAngleRad& a) : value_(Ortho::RadToDeg(a.Value())) {}
GAngleDeg::GAngleDeg(const GAngleDms& a) : value_(Ortho::DmsToDeg(a.Value())) {}
GAngleRad GAngleDeg::GetRad() const { return GAngleRad(*this); }
GAngleDms GAngleDeg::GetDms() const { return GAngleDms(*this); }
void GAngleDeg::SetRad(const GAngleRad& a) { *this = GAngleDeg(a); }
void GAngleDeg::SetDms(const GAngleDms& a) { *this = GAngleDeg(a); }

// Radians take two steps, first to degrees and then to the packed form.
GAngleDms::GAngleDms(const GAngleRad& a) : value_(Ortho::DegToDms(Ortho::RadToDeg(a.Value()))) {}
GAngleDms::GAngleDms(const GAngleDeg& a) : value_(Ortho::DegToDms(a.Value())) {}
GAngleRad GAngleDms::GetRad() const { return GAngleRad(*this); }
GAngleDeg GAngleDms::GetDeg() const { return GAngleDeg(*this); }
void GAngleDms::SetRad(const GAngleRad& a) { *this = GAngleDms(a); }
void GAngleDms::SetDeg(const GAngleDeg& a) { *this = GAngleDms(a); }
Ortho::DmsData GAngleDms::GetDmsData() const { return Ortho::DmsToDmsData(value_); }
// Packed through the degree value, so that a record with 60 or more minutes or
// seconds carries into the next unit.
void GAngleDms::SetDmsData(const Ortho::DmsData& d) { value_ = Ortho::DegToDms(Ortho::DmsDataToDeg(d)); }
