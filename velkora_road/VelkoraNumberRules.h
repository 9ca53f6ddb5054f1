// The integer and real field rules, inline for the record parser (internal).
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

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

// Integer field. The plain form (with an exponent too) is read as its number; any other form
// by the character rule: a space is skipped while the value is 0 and ends the number
// otherwise, '-' anywhere makes it negative, digits accumulate, any other character ends the
// number. A value outside 32 bits is 0 with OutOfRange. Returns the field end.
inline const char* ScanInt(const char* p, const char* end, int& out, NumberStatus& status)
{
    status = NumberStatus::Ok;
    constexpr uint64_t kCap = uint64_t{1} << 40; // far beyond 32 bits, far from overflow
    const char *num, *exp;
    if (const char* stop = PlainNumber(p, end, false, num, exp)) {
        const bool negative = *num == '-';
        uint64_t v = 0;
        for (const char* q = num + negative; q < exp; ++q)
            v = std::min(kCap, v * 10 + static_cast<uint64_t>(*q - '0'));
        if (exp < stop) {
            const char* q = exp + 1 + (exp[1] == '+');
            int e = 0;
            for (; q < stop; ++q)
                e = std::min(100, e * 10 + (*q - '0'));
            for (; e > 0 && v != 0 && v < kCap; --e)
                v = std::min(kCap, v * 10);
        }
        const uint64_t limit = negative ? uint64_t{2147483648u} : uint64_t{2147483647u};
        if (v > limit) {
            out = 0;
            status = NumberStatus::OutOfRange;
        } else {
            out = static_cast<int>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
        }
        return stop;
    }
    const char* begin = p;
    uint64_t value = 0;
    bool negative = false, digits = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (IsDigit(c)) {
            value = std::min(kCap, value * 10 + static_cast<uint64_t>(c - '0'));
            digits = true;
        } else if (c == '-') {
            negative = true;
        } else if (c == ',' || c == '\r') {
            break;
        } else if (c != ' ' || value != 0) {
            p = FieldEnd(p, end);
            break;
        }
    }
    const uint64_t limit = negative ? uint64_t{2147483648u} : uint64_t{2147483647u};
    if (value > limit) {
        out = 0;
        status = NumberStatus::OutOfRange;
    } else {
        out = static_cast<int>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
        if (!digits && HasText(begin, p))
            status = NumberStatus::NotANumber;
    }
    return p;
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
    const char *num, *exp;
    const char* stop = PlainNumber(p, end, true, num, exp);
    if (stop) {
        double v = 0.0;
        const char* from = *num == '-' ? num + 1 : num;
        const auto r = std::from_chars(from, stop, v, std::chars_format::general);
        if (r.ec == std::errc() && r.ptr == stop) {
            out = *num == '-' ? -v : v;
            return stop;
        }
        if (r.ec == std::errc::result_out_of_range && exp < stop) {
            const char* sign = exp + 1;
            if (*sign == '-') { // below the smallest double: zero
                out = *num == '-' ? -0.0 : 0.0;
                return stop;
            }
        }
        // Too large: the character rule's value, and a word about it.
        status = NumberStatus::NotANumber;
    }
    const char* begin = p;
    std::string digits;
    size_t point = std::string::npos;
    bool negative = false, nonzero = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (IsDigit(c)) {
            digits.push_back(c);
            nonzero = nonzero || c != '0';
        } else if (c == '.') {
            if (point == std::string::npos)
                point = digits.size();
        } else if (c == '-') {
            negative = true;
        } else if (c == ',' || c == '\r') {
            break;
        } else if (c != ' ' || nonzero) {
            p = FieldEnd(p, end);
            break;
        }
    }
    double v = 0.0;
    if (!digits.empty()) {
        if (point != std::string::npos)
            digits.insert(point, 1, '.');
        if (std::from_chars(digits.data(), digits.data() + digits.size(), v).ec != std::errc()) {
            v = 0.0; // hundreds of digits: no finite value
            status = NumberStatus::NotANumber;
        }
    } else if (HasText(begin, p)) {
        status = NumberStatus::NotANumber;
    }
    out = negative ? -v : v;
    return p;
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
