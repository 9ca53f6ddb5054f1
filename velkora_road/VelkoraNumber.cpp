/*
 * Turns the text of a numeric field into an int or a double without throwing on bad text. Each
 * general scanner first tries the strict form through PlainNumber, then falls back to a lenient
 * character-by-character rule, and returns the position where it stopped. The status is written
 * only when something is wrong, so a caller must set it beforehand. The two parse functions at the
 * end give just the value.
 */
#include "VelkoraNumber.h"

#include "VelkoraNumberRules.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

namespace velkora_detail {

// Any other form of an integer field.
const char* ScanIntGeneral(const char* p, const char* end, int& out, NumberStatus& status)
{
    // Clamping after every digit keeps the next v * 10 + 9 well inside 64 bits, while a clamped
    // value still exceeds both int limits and so is reported as out of range.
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
            // Mantissa 12 with exponent 3 becomes 12000. Zero skips the loop and stays zero; any
            // other value reaches the cap within 13 steps, so holding e at 100 loses nothing.
            for (; e > 0 && v != 0 && v < kCap; --e)
                v = std::min(kCap, v * 10);
        }
        // The negative side reaches one further, so -2147483648 is accepted while 2147483648
        // yields 0 and OutOfRange. The sign is applied in 64 bits because that magnitude does not
        // fit an int.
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
    // A '-' counts wherever it stands before the stop, so "1-2" gives -12. Spaces are passed over
    // while the value is still 0, so "0 5" gives 5 but "5 6" gives 5.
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

// Any other form of a real field.
const char* ScanRealGeneral(const char* p, const char* end, double& out, NumberStatus& status)
{
    const char *num, *exp;
    const char* stop = PlainNumber(p, end, true, num, exp);
    if (stop) {
        const char* from = *num == '-' ? num + 1 : num;
        double v = 0.0;
        const auto r = std::from_chars(from, stop, v, std::chars_format::general);
        if (r.ec == std::errc() && r.ptr == stop) {
            out = *num == '-' ? -v : v;
            return stop;
        }
        // from_chars reports the same error for too large and too small, so the exponent's sign
        // tells them apart. A value such as 1e400 goes on to the character rule, which stops at
        // the 'e' and gives 1 with NotANumber.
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
            // Only the first point is remembered, as an offset into the collected digits, and
            // later ones are dropped: "1.2.3" collects "123" with point 1 and is read as 1.23.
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

} // namespace velkora_detail

// A ',' or '\r' in the text ends the number as any other character would.
int VelkoraParseInt(const char* begin, const char* end)
{
    int v = 0;
    velkora_detail::ScanInt(begin, end, v);
    return v;
}

double VelkoraParseReal(const char* begin, const char* end)
{
    // No status is handed back, so a result of 0 does not tell a caller whether the text held a
    // zero or no number.
    double v = 0.0;
    velkora_detail::ScanReal(begin, end, v);
    return v;
}
