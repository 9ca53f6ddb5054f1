/*
 * Checks scalar helpers: tolerance comparisons, the marker for invalid values, rounding to digits
 * or units, and angle conversion and normalisation. Most tests walk a table of inputs and expected
 * results and print the inputs on failure. Packed angles hold degrees before the point, then two
 * digits of minutes and two of seconds, with any further digits a fraction of a second. So
 * 35.40125 is 35 deg 40 min 12.5 s, and in plain degrees 35 + 2412.5 / 3600, since 40 * 60 + 12.5
 * = 2412.5. The near-zero tolerance is state shared between calls, so a test that changes it has
 * to put it back.
 */
#include "Ortho.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TEST(OrthoTolerance, InclusiveTestsAndReplacement)
{
    EXPECT_TRUE(Ortho::IsZero(1e-15));
    EXPECT_FALSE(Ortho::IsZero(2e-15));
    EXPECT_TRUE(Ortho::IsNearZero(1e-8));
    EXPECT_FALSE(Ortho::IsNearZero(1.1e-8));
    EXPECT_TRUE(Ortho::IsNear(1.0, 1.0 + 5e-9));
    // CmpVal returns 0 within the near-zero tolerance; otherwise -1 when the first value is
    // smaller and 1 when it is larger.
    EXPECT_EQ(Ortho::CmpVal(1, 1 + 5e-9), 0);
    EXPECT_EQ(Ortho::CmpVal(1, 1.1), -1);
    EXPECT_EQ(Ortho::CmpVal(1.1, 1), 1);

    // The setter returns the value it replaces, which is what allows the restore below. Left at
    // 0.5, the tolerance would make later comparisons in this process treat 1.0 and 1.4 as equal.
    const double old = Ortho::SetValueNearZero(0.5);
    EXPECT_DOUBLE_EQ(old, 1e-8);
    EXPECT_TRUE(Ortho::IsNear(1.0, 1.4));
    EXPECT_DOUBLE_EQ(Ortho::SetValueNearZero(old), 0.5);
    EXPECT_FALSE(Ortho::IsNear(1.0, 1.4));
    EXPECT_DOUBLE_EQ(Ortho::GetValueZero(), 1e-15);
}

// The marker sits in x alone: InvalidPoint leaves y at 0, and a point with 1e100 in y counts as
// valid. Code that marks a point must therefore set x.
TEST(OrthoInvalid, MarkerTestsXOnly)
{
    EXPECT_DOUBLE_EQ(Ortho::InvalidValue(), 1e100);
    const GPoint ip = Ortho::InvalidPoint();
    EXPECT_EQ(ip.x, 1e100);
    EXPECT_EQ(ip.y, 0.0);
    EXPECT_TRUE(Ortho::IsInvalid(GPoint(1e100, 5)));
    EXPECT_FALSE(Ortho::IsInvalid(GPoint(5, 1e100)));
    EXPECT_TRUE(Ortho::IsInvalid(1e100));
    EXPECT_FALSE(Ortho::IsInvalid(1e99));
}

TEST(OrthoRound, RoundInt)
{
    struct Case
    {
        double v;
        int expected;
    };
    // The rounding threshold lies slightly below one half, so 0.4999 gives 1 while 0.4998 gives 0,
    // and negative values mirror this. Values beyond the int range saturate at plus or minus
    // max(), so the low end is -max() rather than min().
    const Case cases[] = {
        {0.4999, 1},
        {0.4998, 0},
        {-2.5, -3},
        {1.5, 2},
        {2.4999, 3},
        {-0.4999, -1},
        {0.0, 0},
        {-7.2, -7},
        {1e100, std::numeric_limits<int>::max()},
        {-1e100, -std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ortho::RoundInt(c.v), c.expected) << "RoundInt(" << c.v << ")";
}

TEST(OrthoRound, DecimalPosition)
{
    struct Case
    {
        double v;
        // Decimal places to keep; negative values count left of the point, so -1 rounds to tens
        // and 1235 becomes 1240.
        int digits;
        // For modes 0 to 9 the cases fit one rule: round away from zero when the first dropped
        // digit plus mode reaches 10. Mode 5 thus rounds a 5 up, mode 4 needs a 6, mode 9 needs a
        // 1 (2.01 stays 2, 2.1 becomes 3) and mode 0 truncates. Mode 10 sends a dropped 5 to the
        // even neighbour, even for 2.51, which gives 2.
        unsigned short mode;
        // The result is a multiple of step in the last kept place: with step 5, 12 goes to 10 and
        // 13 to 15.
        int step;
        double expected;
    };
    const Case cases[] = {
        {2.675, 2, 5, 1, 2.68},
        {1.005, 2, 5, 1, 1.01},
        {2.5, 0, 10, 1, 2.0},
        {3.5, 0, 10, 1, 4.0},
        {2.51, 0, 10, 1, 2.0},
        {12, 0, 5, 5, 10.0},
        {13, 0, 5, 5, 15.0},
        {1234.5, -1, 5, 1, 1230.0},
        {1235, -1, 5, 1, 1240.0},
        {-1.25, 1, 5, 1, -1.3},
        {0.001, 0, 9, 1, 0.0},
        {2.99, 0, 0, 1, 2.0},
        {-2.99, 0, 0, 1, -2.0},
        {2.01, 0, 9, 1, 2.0},
        {2.1, 0, 9, 1, 3.0},
        {2.5, 0, 4, 1, 2.0},
        {2.6, 0, 4, 1, 3.0},
        {35.4059, 2, 5, 1, 35.41},
        {1.5, 20, 5, 1, 1.5},
        {0.0, 2, 5, 1, 0.0},
        {std::numeric_limits<double>::infinity(), 2, 5, 1, 0.0},
        {1e-310, 2, 5, 1, 0.0},
        {1e-300, 2, 5, 1, 0.0},
    };
    for (const Case& c : cases) {
        // The comparison is exact. 1.005 is stored slightly below its decimal value and must still
        // give 1.01, so rounding has to follow the decimal digits rather than the binary
        // remainder.
        EXPECT_EQ(Ortho::GRound(c.v, c.digits, c.mode, c.step), c.expected)
            << "GRound(" << c.v << ", " << c.digits << ", " << c.mode << ", " << c.step << ")";
    }
}

TEST(OrthoRound, ToUnit)
{
    struct Case
    {
        double v;
        double unit;
        unsigned short mode;
        double expected;
    };
    // 0.3 / 0.1 comes out just under 3 in doubles, so plain truncation would give 0.2; mode 0 must
    // still return 0.3. A unit of 0 behaves like a unit of 1, and mode 11 leaves the value
    // unchanged.
    const Case cases[] = {
        {1.25, 0.1, 5, 1.3}, {1.24, 0.1, 5, 1.2},  {7, 5, 0, 5},         {-7.5, 5, 5, -10},
        {2.5, 1, 10, 2},     {3.5, 1, 10, 4},      {2.6, 1, 10, 3},      {-2.5, 1, 10, -2},
        {-3.5, 1, 10, -4},   {0.25, 0.1, 10, 0.2}, {0.35, 0.1, 10, 0.4}, {2.5, 1, 11, 2.5},
        {2.5, 0, 5, 3},      {0.3, 0.1, 0, 0.3},
    };
    for (const Case& c : cases) {
        // A tolerance is needed because multiples of a unit aren't exact: 3 * 0.1 is not the
        // double 0.3.
        EXPECT_NEAR(Ortho::GRound(c.v, c.unit, c.mode), c.expected, 1e-12)
            << "GRound(" << c.v << ", unit " << c.unit << ", mode " << c.mode << ")";
    }
}

TEST(OrthoRound, AddDoubleCleansCancellation)
{
    // Plain subtraction leaves 0.19999999999999996 here, so exact equality shows that the residue
    // was removed.
    EXPECT_EQ(Ortho::add_double(1.3, -1.1), 0.2);
    EXPECT_NE(1.3 - 1.1, 0.2);
    EXPECT_EQ(Ortho::sub_double(1.3, 1.1), 0.2);
    EXPECT_EQ(Ortho::add_double(1.0, 2.0), 3.0);
    EXPECT_EQ(Ortho::add_double(std::numeric_limits<double>::infinity(), 1.0), 0.0);
    // Not every difference is cleaned: this one must match the plain subtraction bit for bit.
    EXPECT_EQ(Ortho::add_double(0.3, -0.1), 0.3 - 0.1);
}

TEST(OrthoAngle, UnitConversions)
{
    EXPECT_DOUBLE_EQ(Ortho::RadToDeg(kPi), 180.0);
    EXPECT_DOUBLE_EQ(Ortho::DegToRad(180.0), kPi);
    EXPECT_NEAR(Ortho::DmsToDeg(35.40125), 35 + 2412.5 / 3600, 1e-12);
    EXPECT_NEAR(Ortho::DegToDms(35 + 2412.5 / 3600), 35.40125, 1e-12);
    EXPECT_NEAR(Ortho::DmsToRad(180.0), kPi, 1e-12);
    EXPECT_NEAR(Ortho::RadToDms(kPi / 4), 45.0, 1e-12);
    // The sign applies to the whole packed value: -10.5 degrees is minus 10 deg 30 min, written
    // -10.30.
    EXPECT_NEAR(Ortho::DegToDms(-10.5), -10.30, 1e-12);
}

TEST(OrthoAngle, DmsDataCarries)
{
    struct Case
    {
        const char* name;
        Ortho::DmsData d;
        unsigned deg, min, sec;
        bool neg;
    };
    // Values just short of a whole unit must carry instead of showing 59 min 59 s: 0.9999999999999
    // degrees becomes 1 deg 0 min 0 s. The degrees field holds 15 bits, so 32769 wraps by 32768 to
    // 1.
    const Case cases[] = {
        {"packed 35.40125", Ortho::DmsToDmsData(35.40125), 35, 40, 12, false},
        {"packed 35.40 (binary shortfall)", Ortho::DmsToDmsData(35.40), 35, 40, 0, false},
        {"degrees just below 1", Ortho::DegToDmsData(0.9999999999999), 1, 0, 0, false},
        {"negative degrees", Ortho::DegToDmsData(-10.5), 10, 30, 0, true},
        {"15 bit degrees wrap", Ortho::DegToDmsData(32769.0), 1, 0, 0, false},
        {"radians", Ortho::RadToDmsData(kPi), 180, 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.d.degrees, c.deg) << c.name;
        EXPECT_EQ(c.d.minutes, c.min) << c.name;
        EXPECT_EQ(c.d.seconds, c.sec) << c.name;
        EXPECT_EQ(c.d.negative != 0, c.neg) << c.name;
        EXPECT_GE(c.d.secondFraction, 0.0) << c.name;
        // A fraction that reached 1 would have to become another whole second, so the upper bound
        // is strict.
        EXPECT_LT(c.d.secondFraction, 1.0) << c.name;
    }
    const Ortho::DmsData d = Ortho::DmsToDmsData(35.40125);
    EXPECT_NEAR(d.secondFraction, 0.5, 1e-9);
    EXPECT_NEAR(Ortho::DmsDataToDms(d), 35.40125, 1e-12);
    EXPECT_NEAR(Ortho::DmsDataToDeg(d), 35 + 2412.5 / 3600, 1e-12);
    EXPECT_NEAR(Ortho::DmsDataToRad(d), Ortho::DegToRad(35 + 2412.5 / 3600), 1e-12);

    // SetDmsData packs through the degree value: minutes and seconds of 60 and more carry.
    Ortho::DmsData over;
    // The sign and second fraction are not set, so the expected sum depends on them starting at
    // zero.
    over.degrees = 10;
    over.minutes = 75;
    over.seconds = 90;
    GAngleDms a;
    a.SetDmsData(over);
    EXPECT_NEAR(a.Value(), 11.1630, 1e-12) << "10 deg 75 min 90 s is 11 deg 16 min 30 s";
    a.SetDmsData(d);
    EXPECT_NEAR(a.Value(), 35.40125, 1e-12);
}

TEST(OrthoAngle, RoundDms)
{
    struct Case
    {
        double v;
        int digits;
        unsigned short mode;
        double expected;
    };
    // The halfway mark is 30, not 50: with two digits, 29 s rounds down and 30 s rounds up.
    // Carries work in sixties, so 35.5959 goes to 60 min and becomes 36 deg, and at four digits
    // 59.50 s becomes the next minute.
    const Case cases[] = {
        {35.4059, 2, 5, 35.41}, {35.4029, 2, 5, 35.40},  {35.4030, 2, 5, 35.41},
        {35.5959, 2, 5, 36.0},  {35.2999, 0, 5, 35.0},   {35.4, 0, 5, 36.0},
        {35.3, 0, 5, 36.0},     {-35.5959, 2, 5, -36.0}, {35.405950, 4, 5, 35.41},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Ortho::RoundDms(c.v, c.digits, c.mode, 1), c.expected, 1e-12)
            << "RoundDms(" << c.v << ", " << c.digits << ", " << c.mode << ")";
    }
    const Ortho::DmsData r = Ortho::RoundDmsData(Ortho::DmsToDmsData(35.5959), 2, 5, 1);
    EXPECT_EQ(r.degrees, 36u);
    EXPECT_EQ(r.minutes, 0u);
}

TEST(OrthoAngle, Normalisation)
{
    struct Case
    {
        const char* name;
        double got;
        double expected;
    };
    // The two normalisers differ at minus one full turn: Round2Pai gives 2 pi, angleIn2Pai gives
    // 0. Round360 keeps the sign of its input, so -725 becomes -5 rather than 355.
    const Case cases[] = {
        {"Round2Pai(-2pi)", Ortho::Round2Pai(-2 * kPi), 2 * kPi},
        {"angleIn2Pai(-2pi)", Ortho::angleIn2Pai(-2 * kPi), 0.0},
        {"Round2Pai(7)", Ortho::Round2Pai(7.0), 7.0 - 2 * kPi},
        {"Round2Pai(-1)", Ortho::Round2Pai(-1.0), 2 * kPi - 1.0},
        {"Round2Pai(-7)", Ortho::Round2Pai(-7.0), 2 * kPi - (7.0 - 2 * kPi)},
        {"angleIn2Pai(-7)", Ortho::angleIn2Pai(-7.0), 4 * kPi - 7.0},
        {"angleIn2Pai(2pi)", Ortho::angleIn2Pai(2 * kPi), 0.0},
        {"Round360(725)", Ortho::Round360(725), 5},
        {"Round360(-725)", Ortho::Round360(-725), -5},
        {"Round360(-360)", Ortho::Round360(-360), 0},
        {"Round360(359)", Ortho::Round360(359), 359},
        {"GetAngle(0,-1)", Ortho::GetAngle(0.0, -1.0), 1.5 * kPi},
        {"GetAngle(from,to)", Ortho::GetAngle(GPoint(1, 1), GPoint(0, 1)), kPi},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.got, c.expected, 1e-12) << c.name;

    // Huge inputs come back in range instead of looping forever.
    const double big = Ortho::angleIn2Pai(1e300);
    // Neighbouring doubles near 1e300 are far more than a full turn apart, so the range is checked
    // instead of a particular angle.
    EXPECT_GE(big, 0.0);
    EXPECT_LT(big, 2 * kPi);
    EXPECT_LT(std::fabs(Ortho::Round360(1e300)), 360.0);
}

TEST(OrthoAngle, Quadrant)
{
    struct Case
    {
        double rad;
        int expected;
    };
    // A boundary angle belongs to the quadrant that starts there, so pi / 2 gives 1. Minus one
    // full turn gives 3, not 0, in line with Round2Pai mapping it to 2 pi.
    const Case cases[] = {
        {0.0, 0}, {kPi / 2, 1}, {kPi, 2}, {1.5 * kPi, 3}, {-2 * kPi, 3}, {-0.1, 3}, {1.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ortho::Quadrant(c.rad), c.expected) << "Quadrant(" << c.rad << ")";
}

TEST(OrthoAngle, SweepsAndInside)
{
    EXPECT_NEAR(Ortho::CenterAngle(0, kPi / 2, true), kPi / 2, 1e-12);
    // The sweep is signed, so going clockwise from 0 to pi / 2 takes the long way round: -1.5 pi.
    EXPECT_NEAR(Ortho::CenterAngle(0, kPi / 2, false), -1.5 * kPi, 1e-12);
    EXPECT_EQ(Ortho::CenterAngle(1, 1, true), 0.0);
    // Equality treats +0 and -0 as the same, so the sign bit is needed to see the direction kept
    // in an empty sweep.
    EXPECT_FALSE(std::signbit(Ortho::CenterAngle(1, 1, true))) << "counter-clockwise: +0";
    EXPECT_EQ(Ortho::CenterAngle(1, 1, false), 0.0);
    EXPECT_TRUE(std::signbit(Ortho::CenterAngle(1, 1, false))) << "clockwise: -0";
    EXPECT_NEAR(Ortho::CenterAngle(kPi / 2, 0, false), -kPi / 2, 1e-12);

    struct Case
    {
        double a, s, e;
        bool ccw;
        bool expected;
    };
    // Counter-clockwise from 1.5 pi to pi / 2 passes through 0, so 0 is inside and pi is not;
    // clockwise reverses both. The start and end angles themselves count as inside.
    const Case cases[] = {
        {0, 1.5 * kPi, kPi / 2, true, true},    {kPi, 1.5 * kPi, kPi / 2, true, false},
        {kPi, 1.5 * kPi, kPi / 2, false, true}, {0, 1.5 * kPi, kPi / 2, false, false},
        {kPi / 2, 0, kPi / 2, true, true},      {0, 0, kPi / 2, true, true},
        {kPi, 0, kPi / 2, true, false},         {kPi, kPi / 2, 0, false, false},
        {kPi / 4, kPi / 2, 0, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ortho::InsideAngle(c.a, c.s, c.e, c.ccw), c.expected)
            << "InsideAngle(" << c.a << ", " << c.s << ", " << c.e << ", " << c.ccw << ")";
    }
}

TEST(OrthoAngle, AngleClasses)
{
    // The second argument is the unit tag: 0 for radians, 1 for degrees, 2 for packed degrees.
    // ToRad changes value and tag together.
    GAngle a(30, 1);
    a.ToRad();
    EXPECT_EQ(a.Type(), 0);
    EXPECT_NEAR(a.Angle(), kPi / 6, 1e-15);
    EXPECT_NEAR(a.GetDeg(), 30.0, 1e-12);

    GAngle d(35.40125, 2);
    EXPECT_NEAR(d.GetDeg(), 35 + 2412.5 / 3600, 1e-12);
    EXPECT_NEAR(d.GetRad(), Ortho::DegToRad(35 + 2412.5 / 3600), 1e-12);
    // The getters above convert a result without touching the stored value, so the packed form
    // comes back unchanged.
    EXPECT_DOUBLE_EQ(d.GetDms(), 35.40125);
    d.ToDeg();
    EXPECT_EQ(d.Type(), 1);
    d.ToDms();
    EXPECT_EQ(d.Type(), 2);
    EXPECT_NEAR(d.Angle(), 35.40125, 1e-12);

    GAngleRad r(GAngleDeg(180.0));
    EXPECT_NEAR(r.Value(), kPi, 1e-15);
    EXPECT_NEAR(r.GetDms().Value(), 180.0, 1e-12);
    GAngleDms m(GAngleDeg(35 + 2412.5 / 3600));
    EXPECT_NEAR(m.Value(), 35.40125, 1e-12);
    EXPECT_NEAR(m.GetDeg().Value(), 35 + 2412.5 / 3600, 1e-12);
    EXPECT_EQ(m.GetDmsData().minutes, 40u);
    Ortho::DmsData dd;
    dd.degrees = 10;
    dd.minutes = 5;
    // Five minutes take two digits in the packed form, giving 10.05 rather than 10.5.
    m.SetDmsData(dd);
    EXPECT_NEAR(m.Value(), 10.05, 1e-12);
    GAngleDeg g;
    g.SetRad(GAngleRad(kPi / 2));
    EXPECT_NEAR(g.Value(), 90.0, 1e-12);
    // Value() gives write access to the stored number, and GetRad must convert the new one.
    g.Value() = 45.0;
    EXPECT_NEAR(g.GetRad().Value(), kPi / 4, 1e-15);
}
