/*
 * Pins down how a text field becomes an int or a double, first with tables of fixed text and
 * expected value, then against a slow reference. Int and Real hand whole strings to the parser,
 * while the Status test calls the scanners themselves to see the status given beside the value.
 * RuleInt and RuleReal spell out the same rules one character at a time, and the last test
 * compares both sides on edge cases and on 200000 generated fields. The reference knows no
 * exponents, so its inputs hold no 'e'.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "VelkoraNumberRules.h"
#include "VelkoraRoad.h"

namespace {
int Int(const char* s) { return VelkoraParseInt(s, s + std::strlen(s)); }
double Real(const char* s) { return VelkoraParseReal(s, s + std::strlen(s)); }
} // namespace

TEST(VelkoraNumbers, IntegerRule)
{
    // A minus negates wherever it stands, so "1-2" collects 1 and 2 and gives -12. A blank is
    // skipped while the value is still zero and ends the number afterwards: "0 5" gives 5 but "7
    // 8" gives 7. A plus ends the number at once.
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
        {"1e3", 1000}, // exponent form: the number it is
        {"1e3x", 1},   // not a number's form: the rule up to the 'e'
        {"", 0},
        {"abc", 0},
        {"  42", 42},
        {"0 5", 5},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"4294967297", 0}, // beyond 32 bits: 0, never wrapped onto another value
        {"2147483648", 0},
        {"-2147483649", 0},
        {"9223372036854775808", 0},
        {"1e10", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Int(c.text), c.value) << "field \"" << c.text << "\"";
}

TEST(VelkoraNumbers, RealRule)
{
    // An exponent too large for a double is not taken as one: "1e400" falls back to the digits
    // before the 'e' and gives 1.0, while "1e-400" underflows to 0.0.
    struct Case
    {
        const char* text;
        double value;
    } cases[] = {
        {"0.5", 0.5},   {"-0.25", -0.25},     {"1.2.3", 1.23},    {"5.", 5.0},      {".5", 0.5},
        {"1e2", 100.0}, {" 2.5", 2.5},        {"2 5", 2.0},       {"1e-05", 1e-05}, {"-2.5E+2", -250.0},
        {"1e400", 1.0}, {"1e-400", 0.0},      {"nan", 0.0},       {"inf", 0.0},     {"", 0.0},
        {"x", 0.0},     {"-1234.5", -1234.5}, {"567.25", 567.25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Real(c.text), c.value) << "field \"" << c.text << "\"";
}

TEST(VelkoraNumbers, RealsAreCorrectlyRounded)
{
    // The nearest double to the text, as the standard conversion gives it.
    for (const char* text : {"35.60358871", "123.456789123", "123.4567891239999", "0.1", "139.7671",
                             "-1234.56789", "0.0000000001", "1.2.3"}) {
        std::string plain = text;
        if (plain == "1.2.3")
            plain = "1.23"; // a second point is ignored
        EXPECT_EQ(Real(text), std::strtod(plain.c_str(), nullptr)) << text;
    }
    // 105 digits are far more than a double can hold, so this checks that the rounding stays exact
    // on long fields.
    std::string longField = "98765." + std::string(100, '1');
    EXPECT_EQ(Real(longField.c_str()), std::strtod(longField.c_str(), nullptr));
}

// Fields that are no number, or out of range, say so beside their value.
TEST(VelkoraNumbers, Status)
{
    using velkora_detail::NumberStatus;
    // An empty or blank field is Ok, and so is a number followed by other text. The two scanners
    // may disagree on one text: 4294967297 does not fit an int but is a plain real.
    struct Case
    {
        const char* text;
        NumberStatus asInt, asReal;
    } cases[] = {
        {"12", NumberStatus::Ok, NumberStatus::Ok},
        {"", NumberStatus::Ok, NumberStatus::Ok},
        {"  ", NumberStatus::Ok, NumberStatus::Ok},
        {"12abc", NumberStatus::Ok, NumberStatus::Ok},
        {"abc", NumberStatus::NotANumber, NumberStatus::NotANumber},
        {"nan", NumberStatus::NotANumber, NumberStatus::NotANumber},
        {"-inf", NumberStatus::NotANumber, NumberStatus::NotANumber},
        {"-", NumberStatus::NotANumber, NumberStatus::NotANumber},
        {"4294967297", NumberStatus::OutOfRange, NumberStatus::Ok},
        {"1e400", NumberStatus::OutOfRange, NumberStatus::NotANumber},
    };
    for (const Case& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        int i = 0;
        double d = 0;
        // Neither status has a starting value, so the checks below rely on both scanners setting
        // it for each text, failing ones included.
        NumberStatus si, sr;
        velkora_detail::ScanInt(c.text, end, i, si);
        velkora_detail::ScanReal(c.text, end, d, sr);
        EXPECT_EQ(si, c.asInt) << "int \"" << c.text << "\"";
        EXPECT_EQ(sr, c.asReal) << "real \"" << c.text << "\"";
    }
}

namespace {

// The field rules written out plainly, digit by digit, as the oracle for the fast parser.
int RuleInt(const std::string& s)
{
    // The sum is capped at 2^40, which is above INT32_MAX and still leaves room for another
    // multiplication by ten in 64 bits. A long digit run therefore cannot overflow and ends as out
    // of range.
    int64_t v = 0;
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
        v = std::min<int64_t>(v * 10 + (c - '0'), int64_t{1} << 40);
    }
    // Negating before the range check lets -2147483648 through while 2147483648 becomes 0. The
    // flag is set, not toggled, so "--5" is -5.
    if (neg)
        v = -v;
    return v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<int>(v); // out of range: 0
}

// The digits the rule takes, converted to the nearest double.
double RuleReal(const std::string& s)
{
    std::string digits;
    bool point = false, neg = false, nonzero = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            digits += c;
            nonzero = nonzero || c != '0';
        } else if (c == '.') {
            // Later points are dropped but the digits after them still count, so "1.2.3" is
            // converted as "1.23".
            if (!point)
                digits += '.';
            point = true;
        } else if (c == ' ' && !nonzero) {
            continue;
        } else if (c == '-') {
            neg = true;
        } else {
            break;
        }
    }
    const double a =
        digits.find_first_of("0123456789") == std::string::npos ? 0.0 : std::strtod(digits.c_str(), nullptr);
    // A lone "-" has no digits and yields -0.0, a sign the random test checks.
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
    // A linear congruential step with a fixed seed, so a failing field comes back on the next run.
    // The high bits are used because the low bits of such a generator repeat after short periods.
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>(state >> 33);
    };
    // Digits fill 40 of the 46 places, so the fields are mostly numbers with an odd point, minus,
    // blank or letter between.
    const char alphabet[] = "0123456789012345678901234567890123456789..-- x";
    for (int n = 0; n < 200000; ++n) {
        std::string s;
        const unsigned len = next() % 24;
        for (unsigned k = 0; k < len; ++k)
            s.push_back(alphabet[next() % (sizeof alphabet - 1)]);
        ASSERT_EQ(Int(s.c_str()), RuleInt(s)) << "int \"" << s << "\"";
        const double got = Real(s.c_str()), want = RuleReal(s);
        // 0.0 == -0.0 holds, so the sign bit is compared separately.
        ASSERT_TRUE(got == want && std::signbit(got) == std::signbit(want))
            << "real \"" << s << "\" " << got << " vs " << want;
    }
}
