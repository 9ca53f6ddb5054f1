// Tolerances, invalid marker, rounding and angle conversion.

#include "OrthoBase.h"
#include "GPoint.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Process-wide tolerance, read by IsZero and by the unit form of GRound, where a unit no larger
// than this counts as no unit at all.
double g_valueZero = 1e-15;
// Shared by IsNear, CmpVal, the point comparisons and IsInvalid, so a change through
// SetValueNearZero shifts all of them together.
double g_valueNearZero = 1e-8;

constexpr double kRadDeg = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// 10^n for n >= 0 by square-and-multiply.
double Pow10(int n)
{
    double result = 1.0;
    double base = 10.0;
    while (n > 0) {
        if (n & 1)
            result *= base;
        // For n = 300 the last squaring overflows to infinity, which does no harm because n is 0
        // by then and base is not used again.
        base *= base;
        n >>= 1;
    }
    return result;
}

// 10^0 ... 10^18 as integers.
const int64_t* IntPow10Table()
{
    // Built once, on the first call. 10^18 is the largest power of ten that fits in int64_t.
    static const struct Table
    {
        int64_t v[19];
        Table()
        {
            v[0] = 1;
            for (int i = 1; i < 19; ++i)
                v[i] = v[i - 1] * 10;
        }
    } table;
    return table.v;
}

// v ~ M * 10^E with |M| of at most 16 digits.
void DecimalForm(double v, int64_t& mantissa, int& exponent)
{
    mantissa = 0;
    exponent = 0;
    // Zero, subnormal, infinite and NaN inputs keep M = 0 and E = 0, so callers see them as zero.
    if (!std::isnormal(v))
        return;
    const int b = std::ilogb(v);
    // The factor is -log10(2), which turns the binary exponent into a decimal one. For 1234.5, b
    // is 10, so e = 3 - 15 = -12 and M becomes 1234500000000000.
    int e = -static_cast<int>(std::trunc(b * -0.3010299956639812)) - 15;
    double scaled;
    if (e < 0) {
        // Split large powers so that they stay finite near the bottom of the range.
        int n = -e;
        scaled = v;
        // The smallest normal values give e = -322. 10^322 is beyond a double, so they are scaled
        // by 10^300 and then by 10^22.
        while (n > 300) {
            scaled *= Pow10(300);
            n -= 300;
        }
        scaled *= Pow10(n);
    } else {
        scaled = v * (1.0 / Pow10(e));
    }
    int64_t m = static_cast<int64_t>(std::round(scaled));
    // The estimate of e can be one too low. 12 has b = 3 and e = -15, which gives 17 digits; the
    // last is rounded off and e becomes -14.
    if (std::llabs(m) > 9999999999999999LL) {
        int64_t a = std::llabs(m);
        if (a % 10 > 4)
            a = a - a % 10 + 10;
        m = (m < 0 ? -a : a) / 10;
        ++e;
    }
    mantissa = m;
    exponent = e;
}

// M * 10^E as a double.
double FromDecimal(int64_t m, int e)
{
    if (e >= 0)
        return static_cast<double>(m) * Pow10(e);
    // Dividing by 10^n avoids the inexact factor 10^-n, so 2e14 with E = -15 gives the double
    // nearest to 0.2.
    return static_cast<double>(m) / Pow10(-e);
}

// x moved four units in the last place away from zero.
double Nudge(double x)
{
    if (x == 0.0 || !std::isfinite(x))
        return x;
    // The last place of a double is 2^(ilogb - 52), so 2^(ilogb - 50) is four of them, about
    // 8.9e-16 for x = 1.
    return x + std::copysign(std::ldexp(1.0, std::ilogb(x) - 50), x);
}

// Carries run from fraction to seconds to minutes to degrees, in that order, so that one carry can
// ripple all the way up. A fraction counts as a full second from 0.999999995 on, where it rounds
// to 1 at eight digits.
void NormalizeDms(Ortho::DmsData& d)
{
    if (static_cast<long long>(Ortho::GRound(d.secondFraction, 8, 5, 1)) >= 1) {
        d.seconds = static_cast<unsigned char>(d.seconds + 1);
        d.secondFraction = 0.0;
    }
    if (d.seconds >= 60) {
        d.minutes = static_cast<unsigned char>(d.minutes + 1);
        // The excess is cleared, not reduced by 60. A packed value a hair below 20 minutes splits
        // into 19 minutes and 99.99... seconds; the carry makes that 100 seconds, which must
        // become 20 minutes 0 seconds.
        d.seconds = 0;
    }
    if (d.minutes >= 60) {
        d.minutes = 0;
        d.degrees = (d.degrees + 1) & 0x7FFF;
    }
}

// Whole part of a non-negative value kept in the 15 bits of DmsData::degrees.
unsigned int Degrees15(double whole)
{
    // The negated comparison also catches NaN. The fmod wraps larger values, 32770 to 2 for
    // instance, so the cast stays in range.
    if (!(whole >= 0.0) || !std::isfinite(whole))
        return 0;
    return static_cast<unsigned int>(std::fmod(whole, 32768.0));
}

// Whole part of a small non-negative value as a byte (values are below 256 here).
unsigned char SmallWhole(double whole)
{
    if (!(whole >= 0.0) || whole > 255.0)
        return 0;
    return static_cast<unsigned char>(whole);
}

} // namespace

bool Ortho::IsZero(double v) { return std::fabs(v) <= g_valueZero; }
bool Ortho::IsNearZero(double v) { return std::fabs(v) <= g_valueNearZero; }
bool Ortho::IsNear(double a, double b) { return std::fabs(a - b) <= g_valueNearZero; }

// Values within the near-zero tolerance compare equal, so equality does not carry over: a may
// equal b and b equal c while a is greater than c. That makes it unfit as a sort order.
int Ortho::CmpVal(double a, double b)
{
    if (IsNear(a, b))
        return 0;
    return a > b ? 1 : -1;
}

bool Ortho::IsNearPoint(const GPoint& a, const GPoint& b) { return IsNear(a.x, b.x) && IsNear(a.y, b.y); }

double Ortho::GetValueZero() { return g_valueZero; }
double Ortho::GetValueNearZero() { return g_valueNearZero; }

// Returns the previous value so that a caller can restore it.
double Ortho::SetValueZero(double v)
{
    const double old = g_valueZero;
    g_valueZero = v;
    return old;
}

double Ortho::SetValueNearZero(double v)
{
    const double old = g_valueNearZero;
    g_valueNearZero = v;
    return old;
}

// Doubles near 1e100 lie far more than the default tolerance apart, so in effect this tests for
// 1e100 itself. Infinity is not the marker.
bool Ortho::IsInvalid(double v) { return std::fabs(1e100 - v) <= g_valueNearZero; }
GPoint Ortho::InvalidPoint() { return GPoint(1e100, 0.0); }
// Only x carries the marker; y is ignored.
bool Ortho::IsInvalid(const GPoint& p) { return IsInvalid(p.x); }

int Ortho::RoundInt(double v)
{
    // The extra 0.0001 lets values just under a half round away from zero: 2.49995 gives 3, and
    // -2.49995 gives -3. NaN fails the comparison below and ends as INT_MAX.
    const double a = std::floor(std::fabs(v) + 0.5001);
    // Values beyond the int range (the invalid value among them) saturate.
    if (!(a < static_cast<double>(INT_MAX)))
        return v < 0 ? -INT_MAX : INT_MAX;
    const int r = static_cast<int>(a);
    return v < 0 ? -r : r;
}

// Rounds the magnitude to the given number of decimals and puts the sign back. mode is added to
// the first dropped digit and a sum above 9 rounds up, so 0 truncates and 5 rounds halves away
// from zero; 10 rounds halves to even. With step above 1 the result is a multiple of step in the
// last kept place.
double Ortho::GRound(double v, int digits, unsigned short mode, int step)
{
    int64_t m;
    int e;
    DecimalForm(v, m, e);
    // k tells how the last digit of m lies to the first dropped one: above 0 nothing is dropped,
    // and below 0 there are -k further digits to cut. For 2.345 at two decimals, e = -15 gives k =
    // -12, a becomes 2345, l is 5, h is 234, and mode 5 yields 2.35.
    const int k = digits + e + 1;
    if (k > 0)
        return FromDecimal(m, e);
    // m has at most 16 digits, so a division by 10^18 or more would leave nothing.
    if (k <= -18)
        return 0.0;
    const int64_t* p10 = IntPow10Table();
    int64_t a = std::llabs(m);
    // Counts in units of step until h is multiplied back. Rounding 7.3 to whole numbers with step
    // 5 and mode 5 sees 1.46, keeps 1 and returns 5.
    if (step > 1)
        a /= step;
    if (k < 0)
        a /= p10[-k];
    const int64_t l = a % 10;
    int64_t h = a / 10;
    bool up;
    if (mode == 10)
        up = l > 5 || (l == 5 && (h & 1));
    else
        up = l + mode > 9;
    if (up)
        ++h;
    if (step > 1)
        h *= step;
    if (m < 0)
        h = -h;
    // Negative digits round left of the decimal point: 1234 with digits = -2 keeps h = 12 and
    // returns 1200.
    if (digits <= 0)
        return static_cast<double>(h) * Pow10(-digits);
    return static_cast<double>(h) / Pow10(digits);
}

// Rounds to a multiple of |unit|, or to whole numbers if unit is about zero. Modes above 10 return
// v unchanged.
double Ortho::GRound(double v, double unit, unsigned short mode)
{
    if (mode > 10)
        return v;
    if (mode == 10) {
        // Half to even: the difference of the two truncations is the last kept digit in units. An
        // odd digit rounds with mode 5, an even one with mode 4, so 3.5 goes to 4 and 2.5 to 2.
        const double r = add_double(GRound(v, unit, 0), -GRound(v, 10.0 * unit, 0));
        const double q = std::fabs(unit) > g_valueZero ? r / unit : r;
        const bool odd = std::fmod(std::fabs(GRound(q, 0, 0, 1)), 2.0) == 1.0;
        return GRound(v, unit, static_cast<unsigned short>(odd ? 5 : 4));
    }
    const double u = std::fabs(unit);
    const double av = Nudge(std::fabs(v));
    // mode tenths are added before the floor. For 7.3, unit 0.5 and mode 5, that is 14.6 + 0.5 =
    // 15.1, so 15 units or 7.5.
    const double d = Nudge(mode * 0.1) + (u > g_valueZero ? av / u : av);
    double f = std::floor(d);
    const double frac = d - f;
    // A quotient that falls short of the next whole number by less than four last places of f is
    // taken as that number. f = 0 is left out because ilogb gives no usable exponent for it.
    if (frac > 0.99 && f != 0.0 && std::isfinite(f)) {
        if (std::ldexp(1.0, std::ilogb(f) - 50) > 1.0 - frac)
            f += 1.0;
    }
    double result = u > g_valueZero ? f * u : f;
    return v < 0 ? -result : result;
}

// Adds in decimal where two numbers of similar size cancel, so that binary residue does not show:
// 1.3 and -1.1 give 0.2, not 0.19999999999999996. An infinite operand gives 0.
double Ortho::add_double(double a, double b)
{
    if (std::isinf(a) || std::isinf(b))
        return 0.0;
    if ((a < 0) == (b < 0) || std::ilogb(a) != std::ilogb(b))
        return a + b;
    int64_t ma, mb;
    int ea, eb;
    DecimalForm(a, ma, ea);
    DecimalForm(b, mb, eb);
    // Equal binary exponents can still have different decimal ones, as with 9 and -12, and then
    // the mantissas cannot be added directly.
    if (ea != eb)
        return a + b;
    int64_t s = ma + mb;
    int64_t as = std::llabs(s);
    if (as % 10 >= 5) {
        as = as - as % 10 + 10;
        s = s < 0 ? -as : as;
    }
    return FromDecimal(s, ea);
}

double Ortho::sub_double(double a, double b) { return add_double(a, -b); }

double Ortho::RadToDeg(double rad) { return rad * kRadDeg; }
double Ortho::DegToRad(double deg) { return deg / kRadDeg; }
double Ortho::RadToDms(double rad) { return DegToDms(RadToDeg(rad)); }
double Ortho::DegToDms(double deg) { return DmsDataToDms(DegToDmsData(deg)); }
double Ortho::DmsToRad(double dms) { return DmsToDeg(dms) / kRadDeg; }
// A dms value packs its parts as degrees.mmss, so 12.3045 is 12 degrees 30 minutes 45 seconds, or
// 12.5125 degrees.
double Ortho::DmsToDeg(double dms) { return DmsDataToDeg(DmsToDmsData(dms)); }
Ortho::DmsData Ortho::RadToDmsData(double rad) { return DegToDmsData(RadToDeg(rad)); }

Ortho::DmsData Ortho::DegToDmsData(double deg)
{
    DmsData r;
    r.negative = deg < 0 ? 1 : 0;
    const double a = std::fabs(deg);
    // Mode 0 truncates. The rest is turned into seconds and split by 60: 12.5125 leaves 1845
    // seconds, which is 30 minutes 45 seconds.
    const double whole = GRound(a, 0, 0, 1);
    r.degrees = Degrees15(whole);
    const double d = (a - whole) * 3600.0;
    const double t = GRound(d, 0, 0, 1);
    const long long ti = (t >= 0.0 && t < 1e6) ? static_cast<long long>(t) : 0;
    r.minutes = static_cast<unsigned char>(ti / 60);
    r.seconds = static_cast<unsigned char>(ti % 60);
    r.secondFraction = d - t;
    // The subtraction may leave the seconds a hair below a whole number; this turns 44.9999999999
    // back into 45.
    NormalizeDms(r);
    return r;
}

Ortho::DmsData Ortho::DmsToDmsData(double dms)
{
    DmsData r;
    r.negative = dms < 0 ? 1 : 0;
    const double a = std::fabs(dms);
    const double whole = GRound(a, 0, 0, 1);
    r.degrees = Degrees15(whole);
    // Each factor of 100 brings the next pair of digits before the decimal point.
    const double m = (a - whole) * 100.0;
    const double mw = GRound(m, 0, 0, 1);
    r.minutes = SmallWhole(mw);
    const double s = (m - mw) * 100.0;
    const double sw = GRound(s, 0, 0, 1);
    r.seconds = SmallWhole(sw);
    r.secondFraction = s - sw;
    NormalizeDms(r);
    return r;
}

double Ortho::DmsDataToDeg(const DmsData& d)
{
    const double v = d.degrees + (d.minutes * 60.0 + d.seconds + d.secondFraction) / 3600.0;
    // The sign is applied last, since zero degrees with some minutes could not carry it in the
    // degrees field.
    return d.negative ? -v : v;
}

double Ortho::DmsDataToDms(const DmsData& d)
{
    const double v = d.degrees + d.minutes * 0.01 + d.seconds * 0.0001 + d.secondFraction * 0.0001;
    return d.negative ? -v : v;
}

double Ortho::DmsDataToRad(const DmsData& d) { return DmsDataToDeg(d) / kRadDeg; }

// digits counts places of the packed value: 0 keeps degrees, 2 minutes, 4 seconds. The tens digit
// of minutes ends at 5, so mode 5 is changed to 7 and rounds up from 3: 12.3045 at digits 0 gives
// 13.
double Ortho::RoundDms(double dms, int digits, unsigned short mode, int step)
{
    // At these positions the first dropped digit is a tens digit of minutes or seconds.
    if ((digits == 0 || digits == 2) && mode != 0)
        mode = static_cast<unsigned short>((mode - 1) / 2 + 5);
    const double y = GRound(dms, digits, mode, step);
    // Splitting again carries a rounded 60 onwards: 12.5958 at three digits becomes 12.596, which
    // is 59 minutes 60 seconds and ends as 13.
    DmsData r = DmsToDmsData(y);
    NormalizeDms(r);
    return DmsDataToDms(r);
}

Ortho::DmsData Ortho::RoundDmsData(const DmsData& d, int digits, unsigned short mode, int step)
{
    return DmsToDmsData(RoundDms(DmsDataToDms(d), digits, mode, step));
}

// The sign of deg is kept, so -370 gives -10. Adding 0.0 turns a negative zero into plain zero.
double Ortho::Round360(double deg)
{
    // Same result as repeated subtraction of 360, without looping on huge values.
    return std::fmod(deg, 360.0) + 0.0;
}

// Brings an angle into 0 to 2 pi. The upper end itself can come out for negative input: -2 pi
// gives 2 pi.
double Ortho::Round2Pai(double rad)
{
    if (rad >= 0)
        return rad < kTwoPi ? rad : std::fmod(rad, kTwoPi);
    if (-rad < kTwoPi)
        return rad + kTwoPi;
    return kTwoPi - std::fmod(-rad, kTwoPi);
}

double Ortho::angleIn2Pai(double rad)
{
    // An infinite angle would never leave the loops below.
    if (!std::isfinite(rad))
        return rad;
    // Limits the loops to a few dozen turns.
    if (std::fabs(rad) > 64.0 * kTwoPi)
        rad = std::fmod(rad, kTwoPi);
    while (rad < 0)
        rad += kTwoPi;
    // Runs after the first loop because a tiny negative angle plus 2 pi can round to 2 pi itself,
    // which must become 0.
    while (rad >= kTwoPi)
        rad -= kTwoPi;
    return rad;
}

// Numbers the quadrants 0 to 3 counter-clockwise; an angle on an axis belongs to the quadrant that
// starts there.
int Ortho::Quadrant(double rad)
{
    const double p = Round2Pai(rad);
    if (p < kPi / 2)
        return 0;
    if (p < kPi)
        return 1;
    if (p < kPi * 1.5)
        return 2;
    return 3;
}

double Ortho::GetAngle(double x, double y)
{
    // atan2 gives -pi to pi, so the lower half is lifted by a full turn.
    const double a = std::atan2(y, x);
    return a < 0 ? a + kTwoPi : a;
}

double Ortho::GetAngle(const GPoint& v) { return GetAngle(v.x, v.y); }

double Ortho::GetAngle(const GPoint& from, const GPoint& to)
{
    return GetAngle(to.x - from.x, to.y - from.y);
}

// The sweep is positive counter-clockwise and negative clockwise. From 3 pi / 2 to pi / 2 it is pi
// or -pi, and equal angles give 0 rather than a full turn.
double Ortho::CenterAngle(double start, double end, bool ccw)
{
    const double s = Round2Pai(start);
    const double e = Round2Pai(end);
    if (ccw)
        return (e >= s ? e : e + kTwoPi) - s;
    return -((s >= e ? s : s + kTwoPi) - e);
}

// Both ends count as inside, with no tolerance. If the range passes angle 0 the test becomes an
// "or": counter-clockwise from 3 pi / 2 to pi / 2 accepts angles up to pi / 2 or from 3 pi / 2 on.
bool Ortho::InsideAngle(double angle, double start, double end, bool ccw)
{
    const double p = Round2Pai(angle);
    const double s = Round2Pai(start);
    const double e = Round2Pai(end);
    if (ccw) {
        if (s <= e)
            return s <= p && p <= e;
        return p <= e || p >= s;
    }
    if (e <= s)
        return e <= p && p <= s;
    return p <= s || p >= e;
}
