// The integer and real field rules, inline for the record parser (internal).
#pragma once

#include <algorithm>
#include <cstdint>

namespace velkora_detail {

// What a field held besides its value.
enum class NumberStatus
{
    Ok,
    OutOfRange, // an integer outside 32 bits: read as 0
    NotANumber, // no digit at all in a field that is not blank, or a real that is not finite
};

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline bool IsFieldEnd(const char* p, const char* end) { return p == end || *p == ',' || *p == '\r'; }

inline const char* FieldEnd(const char* p, const char* end)
{
    while (p < end && *p != ',' && *p != '\r')
        ++p;
    return p;
}

// True when [p, e) holds a character other than a space.
inline bool HasText(const char* p, const char* e)
{
    for (; p < e; ++p)
        if (*p != ' ')
            return true;
    return false;
}

// The plain form: spaces, an optional '-', digits with an optional '.', and an optional
// exponent ("e", an optional sign, digits), up to the field's end. Sets [numBegin, exp) to
// the mantissa and returns the field end, or null when the field is of another form.
inline const char* PlainNumber(const char* p, const char* end, bool allowPoint, const char*& numBegin,
                               const char*& expBegin)
{
    while (p < end && *p == ' ')
        ++p;
    numBegin = p;
    if (p < end && *p == '-')
        ++p;
    int digits = 0;
    while (p < end && IsDigit(*p))
        ++p, ++digits;
    if (allowPoint && p < end && *p == '.') {
        ++p;
        while (p < end && IsDigit(*p))
            ++p, ++digits;
    }
    if (digits == 0)
        return nullptr;
    expBegin = p;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || (allowPoint && *q == '-')))
            ++q;
        const char* e0 = q;
        while (q < end && IsDigit(*q))
            ++q;
        if (q == e0)
            return nullptr;
        p = q;
    }
    return IsFieldEnd(p, end) ? p : nullptr;
}

// The uncommon forms, out of line (VelkoraNumber.cpp) so that the common ones inline small.
const char* ScanIntGeneral(const char* p, const char* end, int& out, NumberStatus& status);
const char* ScanRealGeneral(const char* p, const char* end, double& out, NumberStatus& status);

// Integer field. The plain form (with an exponent too) is read as its number; any other form
// by the character rule: a space is skipped while the value is 0 and ends the number
// otherwise, '-' anywhere makes it negative, digits accumulate, any other character ends the
// number. A value outside 32 bits is 0 with OutOfRange. Returns the field end.
inline const char* ScanInt(const char* p, const char* end, int& out, NumberStatus& status)
{
    status = NumberStatus::Ok;
    // Common form first: an optional '-' and up to 18 digits (no overflow) to the field's end.
    {
        const char* q = p;
        const bool negative = q < end && *q == '-';
        q += negative;
        const char* digits = q;
        uint64_t v = 0;
        while (q < end && IsDigit(*q))
            v = v * 10 + static_cast<uint64_t>(*q++ - '0');
        if (q > digits && q - digits <= 18 && IsFieldEnd(q, end)) {
            if (v > (negative ? uint64_t{2147483648u} : uint64_t{2147483647u})) {
                out = 0;
                status = NumberStatus::OutOfRange;
            } else {
                out = static_cast<int>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
            }
            return q;
        }
    }
    return ScanIntGeneral(p, end, out, status);
}

// Real field. The plain form (with an exponent too) is read as its number, correctly
// rounded; any other form by the character rule: digits before and after one '.' (a second
// '.' is ignored), a space skipped while the value is 0, '-' anywhere makes it negative, any
// other character ends the number. A number beyond the range of a double, or a field
// without digits that is not blank, gives NotANumber (with the rule's value). Returns the
// field end.
inline const char* ScanReal(const char* p, const char* end, double& out, NumberStatus& status)
{
    status = NumberStatus::Ok;
    // Common form first: an optional '-', at most 15 digits with an optional '.', to the
    // field's end. The digits as an integer are exact in a double, and so is the power of
    // ten: their quotient is the correctly rounded value.
    {
        static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char* q = p;
        const bool negative = q < end && *q == '-';
        q += negative;
        uint64_t m = 0;
        int digits = 0, scale = 0;
        while (q < end && IsDigit(*q) && digits < 16)
            m = m * 10 + static_cast<uint64_t>(*q++ - '0'), ++digits;
        if (q < end && *q == '.') {
            ++q;
            while (q < end && IsDigit(*q) && digits < 16)
                m = m * 10 + static_cast<uint64_t>(*q++ - '0'), ++digits, ++scale;
        }
        if (digits > 0 && digits <= 15 && IsFieldEnd(q, end)) {
            const double v = static_cast<double>(m) / kPow10[scale];
            out = negative ? -v : v;
            return q;
        }
    }
    return ScanRealGeneral(p, end, out, status);
}

// The two rules without the status.
inline const char* ScanInt(const char* p, const char* end, int& out)
{
    NumberStatus s;
    return ScanInt(p, end, out, s);
}

inline const char* ScanReal(const char* p, const char* end, double& out)
{
    NumberStatus s;
    return ScanReal(p, end, out, s);
}

} // namespace velkora_detail
