// The integer and real field rules, inline for the record parser (internal).
#pragma once

#include <cstdint>

namespace velkora_detail {

struct FractionTable
{
    double v[10][10];
};

constexpr FractionTable MakeFractionTable()
{
    FractionTable t{};
    int d = 1;
    for (int j = 0; j < 10; ++j) {
        for (int k = 0; k < 10; ++k)
            t.v[j][k] = j == 0 ? 0.0 : static_cast<double>(k) / static_cast<double>(d);
        if (j < 9)
            d *= 10;
    }
    return t;
}

// kFraction.v[j][k] == k / 10^j, the quotient the real rule adds for digit k at place j,
// computed once so that no digit costs a division.
inline constexpr FractionTable kFraction = MakeFractionTable();

// Parses one field of [p, end), stopping at ',' or '\r' (or end). Returns the position of the
// terminator. The number rules look at the field's characters only.
inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline bool IsFieldEnd(const char* p, const char* end) { return p == end || *p == ',' || *p == '\r'; }

inline const char* ScanInt(const char* p, const char* end, int& out)
{
    // Common form first: an optional leading '-' and digits up to the field's end.
    {
        const char* q = p;
        const bool negative = q < end && *q == '-';
        q += negative;
        uint32_t value = 0;
        while (q < end && IsDigit(*q))
            value = value * 10u + static_cast<uint32_t>(*q++ - '0');
        if (IsFieldEnd(q, end)) {
            out = static_cast<int>(negative ? 0u - value : value);
            return q;
        }
    }
    // Any other form: the rule character by character.
    uint32_t value = 0;
    bool negative = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (static_cast<unsigned char>(c - '0') < 10) {
            value = value * 10u + static_cast<uint32_t>(c - '0');
        } else if (c == '-') {
            negative = true;
        } else if (c == ',' || c == '\r') {
            break;
        } else if (c != ' ' || value != 0) {
            // The number has ended; skip the rest of the field.
            while (p < end && *p != ',' && *p != '\r')
                ++p;
            break;
        }
    }
    out = static_cast<int>(negative ? 0u - value : value);
    return p;
}

inline const char* ScanReal(const char* p, const char* end, double& out)
{
    // Common form first: an optional leading '-', digits, an optional '.' and digits.
    {
        const char* q = p;
        const bool negative = q < end && *q == '-';
        q += negative;
        const char* digits = q;
        uint64_t whole = 0;
        while (q < end && IsDigit(*q) && q - digits < 15)
            whole = whole * 10 + static_cast<uint64_t>(*q++ - '0');
        if (!(q < end && IsDigit(*q))) {
            double a = static_cast<double>(whole);
            if (q < end && *q == '.') {
                ++q;
                int place = 1;
                for (; q < end && IsDigit(*q); ++q, ++place)
                    if (place <= 9)
                        a = a + kFraction.v[place][*q - '0'];
            }
            if (IsFieldEnd(q, end)) {
                out = negative ? -a : a;
                return q;
            }
        }
    }
    // Any other form: the rule character by character.
    // Digits before the point accumulate exactly in an integer while that is exact in a double.
    constexpr uint64_t kExact = (uint64_t{1} << 53) / 10 - 10;
    uint64_t whole = 0;
    bool wide = false; // the whole part went on in doubles
    double a = 0.0;
    int place = 0; // 0 before the point, else the decimal place of the next digit
    bool negative = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (static_cast<unsigned char>(c - '0') < 10) {
            const int k = c - '0';
            if (place == 0) {
                if (!wide && whole < kExact) {
                    whole = whole * 10 + static_cast<uint64_t>(k);
                } else {
                    if (!wide) {
                        a = static_cast<double>(whole);
                        wide = true;
                    }
                    a = a * 10.0 + k;
                }
            } else if (place <= 9) {
                a = a + kFraction.v[place][k];
                ++place;
            }
        } else if (c == '.') {
            if (place == 0) {
                if (!wide)
                    a = static_cast<double>(whole);
                place = 1;
            }
        } else if (c == '-') {
            negative = true;
        } else if (c == ',' || c == '\r') {
            break;
        } else if (c != ' ' || (place == 0 && !wide ? whole != 0 : a != 0.0)) {
            while (p < end && *p != ',' && *p != '\r')
                ++p;
            break;
        }
    }
    if (place == 0 && !wide)
        a = static_cast<double>(whole);
    out = negative ? -a : a;
    return p;
}

} // namespace velkora_detail
