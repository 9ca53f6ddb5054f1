#include <cstring>

#include <gtest/gtest.h>

#include "VelkoraRoad.h"

namespace {
int Int(const char* s) { return VelkoraParseInt(s, s + std::strlen(s)); }
double Real(const char* s) { return VelkoraParseReal(s, s + std::strlen(s)); }
} // namespace

TEST(VelkoraNumbers, IntegerRule)
{
    struct Case { const char* text; int value; } cases[] = {
        {"-12", -12}, {"1-2", -12}, {" 7", 7}, {"7 8", 7}, {"+3", 0}, {"3.9", 3},
        {"12.7", 12}, {"1e3", 1}, {"", 0}, {"abc", 0}, {"  42", 42}, {"0 5", 5},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"4294967297", 1}, // 32-bit wrap, no undefined overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(Int(c.text), c.value) << "field \"" << c.text << "\"";
}

TEST(VelkoraNumbers, RealRule)
{
    struct Case { const char* text; double value; } cases[] = {
        {"0.5", 0.5}, {"-0.25", -0.25}, {"1.2.3", 1.23}, {"5.", 5.0}, {".5", 0.5},
        {"1e2", 1.0}, {" 2.5", 2.5}, {"2 5", 2.0}, {"", 0.0}, {"x", 0.0},
        {"-1234.5", -1234.5}, {"567.25", 567.25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Real(c.text), c.value) << "field \"" << c.text << "\"";
}

TEST(VelkoraNumbers, RealDigitsAddQuotientsOneByOne)
{
    // The value is the sum of k / 10^j in field order, not the nearest double to the text.
    double expected = 123.0;
    const int digits[] = {4, 5, 6, 7, 8, 9, 1, 2, 3};
    int d = 10;
    for (int j = 0; j < 9; ++j) {
        expected = expected + static_cast<double>(digits[j]) / d;
        if (j < 8)
            d *= 10;
    }
    EXPECT_EQ(Real("123.456789123"), expected);
    // Digits past the ninth are ignored instead of adding garbage from an overflowed divisor.
    EXPECT_EQ(Real("123.4567891239999"), expected);
    std::string longField = "98765." + std::string(100, '1');
    EXPECT_GT(Real(longField.c_str()), 98765.111111111);
    EXPECT_LT(Real(longField.c_str()), 98765.1111111112);
}
