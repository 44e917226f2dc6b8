/*
 * Tests the preset number helpers against the C library they must match. Formatting is compared
 * with printf's %.17g, and each output must round-trip through strtod. The prefix parsers are
 * checked against strtol and strtoul, for both the value and the end pointer. The whole-text
 * parsers must use up all of their text and leave the output alone on failure. The lane-step
 * encoder must append four hex digits.
 */
#include "params/PresetNumbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace {

using namespace tarnwick;

// %.17g switches to an exponent once the decimal exponent reaches 17, which is why 1e16 prints in
// full but 1e17 does not; -0.0 keeps its sign.
TEST(PresetNumbers, Format17gMatchesPrintfInTheCLocale) {
    struct Case {
        double in;
        const char* want;
    };
    const Case cases[] = {
        {1.0, "1"},
        {0.1, "0.10000000000000001"},
        {0.0, "0"},
        {-0.0, "-0"},
        {440.0, "440"},
        {1e-5, "1.0000000000000001e-05"},
        {1e17, "1e+17"},
        {1e16, "10000000000000000"},
        {-123456.5, "-123456.5"},
        {std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatDouble17g(c.in), c.want) << c.want;

    // The test process runs in the C locale, so printf is the reference.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    for (int i = 0; i < 2000; ++i) {
        // ldexp scales a mantissa in [-1, 1) by a power of two from -40 to 40, which gives
        // magnitudes from about 1e-12 up to about 1e12.
        const double v = std::ldexp(mantissa(rng), exponent(rng));
        char want[40];
        std::snprintf(want, sizeof want, "%.17g", v);
        ASSERT_EQ(formatDouble17g(v), want);
        // Seventeen significant digits identify any double, so parsing the text back must give
        // exactly v.
        EXPECT_EQ(std::strtod(formatDouble17g(v).c_str(), nullptr), v);
    }
}

TEST(PresetNumbers, IntegerParsersAgreeWithTheCLibrary) {
    struct Case {
        const char* text;
        int base;
    };
    // The cases sit on the 32-bit and 64-bit limits, where strtol clamps and strtoul wraps
    // negative input. A lone 0xa0 byte is not a C-locale space, so that case stops at once.
    const Case cases[] = {
        {"12", 10},
        {" \t\n\v\f\r12", 10},
        {"+7", 10},
        {"-3", 10},
        {"12abc", 10},
        {"", 10},
        {"   ", 10},
        {"+", 10},
        {"-x", 10},
        {"0x1f", 10},
        {"0x1f", 16},
        {"0X1F", 16},
        {"0x", 16},
        {"0xg", 16},
        {"fffe", 16},
        {"FFFF", 16},
        {"+fff", 16},
        {"-001", 16},
        {" 1ff", 16},
        {"00zz", 16},
        {"4294967295", 10},
        {"4294967296", 10},
        {"9223372036854775807", 10},
        {"9223372036854775808", 10},
        {"-9223372036854775808", 10},
        {"-9223372036854775809", 10},
        {"18446744073709551615", 10},
        {"18446744073709551616", 10},
        {"-18446744073709551616", 10},
        {"99999999999999999999999", 10},
        {"-1", 10},
        {"1e3", 10},
        {"1.5", 10},
        {"\xa0"
         "5",
         10},
    };
    for (const auto& c : cases) {
        char* wantEnd = nullptr;
        const char* gotEnd = nullptr;
        errno = 0;
        const long wantLong = std::strtol(c.text, &wantEnd, c.base);
        EXPECT_EQ(parseLongC(c.text, &gotEnd, c.base), wantLong) << '"' << c.text << '"';
        // Both end pointers point into c.text, so comparing addresses checks how many characters
        // each parser consumed.
        EXPECT_EQ(gotEnd, wantEnd) << '"' << c.text << '"';
        const unsigned long wantULong = std::strtoul(c.text, &wantEnd, c.base);
        EXPECT_EQ(parseULongC(c.text, &gotEnd, c.base), wantULong) << '"' << c.text << '"';
        EXPECT_EQ(gotEnd, wantEnd) << '"' << c.text << '"';
    }
}

TEST(PresetNumbers, WholeNumbersUseUpTheirText) {
    struct Case {
        std::string_view text;
        bool isLong, isULong10, isULong16, isDouble;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"7", true, true, true, true},          {" 7", true, true, true, true},  // leading blanks are allowed
        {"7 ", false, false, false, false},                                      // trailing ones are not
        {"+7", true, true, true, true},         {"-7", true, true, true, true},
        {"0x10", false, false, true, true},  // hexadecimal float: 16
        {"0.5", false, false, false, true},     {"0.5x", false, false, false, false},
        {"1e400", false, false, true, true},  // also hex digits
        {"nan", false, false, false, true},     {"inf", false, false, false, true},
        {"", false, false, false, false},       {" ", false, false, false, false},
        {"5\0x"sv, false, false, false, false},  // an embedded NUL is trailing text
    };
    for (const auto& c : cases) {
        // These sentinels differ from every parsed value, so a write on failure would be noticed.
        long l = -99;
        unsigned long u = 99;
        double d = -99.0;
        EXPECT_EQ(wholeLong(c.text, l), c.isLong) << c.text;
        EXPECT_EQ(wholeULong(c.text, 10, u), c.isULong10) << c.text;
        EXPECT_EQ(wholeULong(c.text, 16, u), c.isULong16) << c.text;
        EXPECT_EQ(wholeDouble(c.text, d), c.isDouble) << c.text;
    }
    // "0x10" reads as a hexadecimal float, giving 16, and "1e400" overflows to infinity rather
    // than failing.
    double d = 0;
    ASSERT_TRUE(wholeDouble("0x10", d));
    EXPECT_EQ(d, 16.0);
    ASSERT_TRUE(wholeDouble("1e400", d));
    EXPECT_TRUE(std::isinf(d));
    long l = 5;
    EXPECT_FALSE(wholeLong("abc", l));
    EXPECT_EQ(l, 5) << "untouched on failure";

    EXPECT_EQ(leadingLong("12abc"), 12);
    EXPECT_EQ(leadingLong("abc"), 0);
    EXPECT_EQ(leadingULong("4294967295"), 4294967295ul);
    EXPECT_EQ(leadingDouble(" -0.25x"), -0.25);
    EXPECT_TRUE(std::isnan(leadingDouble("nan")));
}

// Judging by these cases, inputs clamp to [0, 1] and scale by 65534: 0.5 gives 32767 (7fff) and
// 1.0 gives 65534 (fffe). NaN alone gets ffff, a value no clamped input reaches.
TEST(PresetNumbers, LaneStepsAsFourHexDigits) {
    struct Case {
        float in;
        const char* want;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.5f, "7fff"}, {1.0f, "fffe"}, {1.7f, "fffe"}, {-0.2f, "0000"},
        {nan, "ffff"},  {0.0f, "0000"}, {inf, "fffe"},  {-inf, "0000"},
    };
    for (const auto& c : cases) {
        // The leading "x" shows the digits are appended, not written over the string.
        std::string out = "x";
        appendLaneStep(out, c.in);
        EXPECT_EQ(out, std::string("x") + c.want) << c.in;
    }
}

}  // namespace
