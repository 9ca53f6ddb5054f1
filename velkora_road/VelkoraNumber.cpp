#include "VelkoraNumber.h"

#include <cstdint>

namespace {

// kFraction[j][k] == k / 10^j, the quotient the real rule adds for digit k at place j.
struct FractionTable {
    double v[10][10];
    FractionTable()
    {
        int d = 1;
        for (int j = 0; j < 10; ++j) {
            for (int k = 0; k < 10; ++k)
                v[j][k] = j == 0 ? 0.0 : static_cast<double>(k) / static_cast<double>(d);
            if (j < 9)
                d *= 10;
        }
    }
};
const FractionTable kFraction;

} // namespace

int VelkoraParseInt(const char* p, const char* end)
{
    uint32_t value = 0;
    bool negative = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 10u + static_cast<uint32_t>(c - '0');
        else if (c == '-')
            negative = true;
        else if (c != ' ' || value != 0)
            break;
    }
    return static_cast<int>(negative ? 0u - value : value);
}

double VelkoraParseReal(const char* p, const char* end)
{
    double a = 0.0;
    int place = 0; // 0 before the point, else the decimal place of the next digit
    bool negative = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            if (place == 0) {
                a = a * 10.0 + (c - '0');
            } else if (place <= 9) {
                a = a + kFraction.v[place][c - '0'];
                ++place;
            }
        } else if (c == '.') {
            if (place == 0)
                place = 1;
        } else if (c == '-') {
            negative = true;
        } else if (c != ' ' || a != 0.0) {
            break;
        }
    }
    return negative ? -a : a;
}
