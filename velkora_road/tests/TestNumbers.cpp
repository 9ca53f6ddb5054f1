#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "VelkoraRoad.h"

namespace {
int Int(const char* s) { return VelkoraParseInt(s, s + std::strlen(s)); }
double Real(const char* s) { return VelkoraParseReal(s, s + std::strlen(s)); }
} // namespace

TEST(VelkoraNumbers, IntegerRule)
{
    struct Case
    {
        const char* text;
        int value;
    } cases[] = {
        {"-12", -12},
        {"1-2", -12},
        {" 7", 7},
        {"7 8", 7},
        {"+3", 0},
        {"3.9", 3},
        {"12.7", 12},
        {"1e3", 1},
        {"", 0},
        {"abc", 0},
        {"  42", 42},
        {"0 5", 5},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"4294967297", 1}, // 32-bit wrap, no undefined overflow
    };
    for (const auto& c : cases)
        EXPECT_EQ(Int(c.text), c.value) << "field \"" << c.text << "\"";
}

TEST(VelkoraNumbers, RealRule)
{
    struct Case
    {
        const char* text;
        double value;
    } cases[] = {
        {"0.5", 0.5}, {"-0.25", -0.25}, {"1.2.3", 1.23},      {"5.", 5.0},
        {".5", 0.5},  {"1e2", 1.0},     {" 2.5", 2.5},        {"2 5", 2.0},
        {"", 0.0},    {"x", 0.0},       {"-1234.5", -1234.5}, {"567.25", 567.25},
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

namespace {

// The field rules written out plainly, digit by digit, as the oracle for the fast parser.
int RuleInt(const std::string& s)
{
    int32_t v = 0;
    bool neg = false;
    for (char c : s) {
        if (c == ' ' && v == 0)
            continue;
        if (c == '-') {
            neg = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        v = static_cast<int32_t>(static_cast<uint32_t>(v) * 10u + static_cast<uint32_t>(c - '0'));
    }
    return neg ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
}

double RuleReal(const std::string& s)
{
    double a = 0.0;
    int64_t d = 0;
    bool neg = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            if (d == 0) {
                a = a * 10 + (c - '0');
            } else if (d <= 1000000000) {
                a = a + static_cast<double>(c - '0') / static_cast<double>(d);
                d *= 10;
            }
        } else if (c == '.') {
            if (d == 0)
                d = 10;
        } else if (c == ' ' && a == 0.0) {
            continue;
        } else if (c == '-') {
            neg = true;
        } else {
            break;
        }
    }
    return neg ? -a : a;
}

} // namespace

TEST(VelkoraNumbers, FastFormsAgreeWithTheRule)
{
    const std::string edge[] = {"12345678901234567",
                                "123456789012345678901234.5",
                                "999999999999999.9",
                                "-5",
                                "-",
                                "--5",
                                "5-",
                                "1.1234567891",
                                "0.000000001",
                                "0.0000000001",
                                ".",
                                "-.5",
                                "0 .5",
                                "00012",
                                "1 ",
                                " 1",
                                "1x",
                                "12.5abc",
                                "4294967295",
                                "99999999999"};
    for (const std::string& s : edge) {
        EXPECT_EQ(Int(s.c_str()), RuleInt(s)) << "int \"" << s << "\"";
        EXPECT_EQ(Real(s.c_str()), RuleReal(s)) << "real \"" << s << "\"";
    }
    // Random fields over the characters that matter.
    uint64_t state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>(state >> 33);
    };
    const char alphabet[] = "0123456789012345678901234567890123456789..-- x";
    for (int n = 0; n < 200000; ++n) {
        std::string s;
        const unsigned len = next() % 24;
        for (unsigned k = 0; k < len; ++k)
            s.push_back(alphabet[next() % (sizeof alphabet - 1)]);
        ASSERT_EQ(Int(s.c_str()), RuleInt(s)) << "int \"" << s << "\"";
        const double got = Real(s.c_str()), want = RuleReal(s);
        ASSERT_TRUE(got == want && std::signbit(got) == std::signbit(want))
            << "real \"" << s << "\" " << got << " vs " << want;
    }
}
