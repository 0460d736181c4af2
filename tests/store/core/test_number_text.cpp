// Number texts: "%d" and "%.13g" forms, reading numbers and integers back.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "store/core/text_forms.h"
#include "temp_folder.h"

namespace qinghe {
namespace {

// The int32 limits that text_to_int and number_to_int clamp to in the tables below.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

TEST(NumberToText, WholeNumbersUseTheIntegerForm) {
    EXPECT_EQ(number_to_text(0), "0");
    EXPECT_EQ(number_to_text(12), "12");
    EXPECT_EQ(number_to_text(-3), "-3");
    EXPECT_EQ(number_to_text(kIntMin), "-2147483648");
    // The minimum is built as -9223372036854775807 - 1 because the literal 9223372036854775808
    // does not fit int64_t. The expected text is its full decimal form, not an exponent form.
    EXPECT_EQ(number_to_text(int64_t{-9223372036854775807} - 1), "-9223372036854775808");
}

TEST(NumberToText, NumbersUseThirteenSignificantDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3"},
        {2.5, "2.5"},
        {0.1 + 0.2, "0.3"},
        {-1.0, "-1"},
        {-0.0, "0"},
        {10001.0, "10001"},
        {1.0 / 3, "0.3333333333333"},
        {2.0 / 3, "0.6666666666667"},
        {1234567890123.0, "1234567890123"},
        {1e13, "1e+13"},
        {123456789012345.0, "1.234567890123e+14"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-2.75e-7, "-2.75e-07"},
        {1e300, "1e+300"},
        {9999999999999.0, "9999999999999"},
        {-9999999999999.0, "-9999999999999"},
        {-1e13, "-1e+13"},
    };
    // Streaming c.value appends the input to any failure message, so a failing row can be told
    // apart from the others.
    for (const auto& c : cases) EXPECT_EQ(number_to_text(c.value), c.text) << c.value;

    // Whole numbers around every power of ten up to where "%.13g" turns to exponents.
    for (double power = 1; power <= 1e14; power *= 10) {
        // power runs over 1, 10, ..., 1e14, and each is an exact whole double. The values just
        // below and at each power land on both sides of the switch to exponents. For example,
        // 9999999999999 prints plain and 1e13 prints "1e+13".
        for (const double v : {power - 1, power, power + 1, -power - 1, -power, power * 7 + 3}) {
            char printed[64];
            // The expected text comes straight from the C library, so these rows check that
            // number_to_text matches "%.13g" itself rather than a hand-written table.
            std::snprintf(printed, sizeof printed, "%.13g", v);
            EXPECT_EQ(number_to_text(v), printed) << v;
        }
    }
}

// text_to_number reads the longest leading decimal number and ignores what follows. It skips
// leading C-locale white space and the ideographic space, and treats full-width digits, signs,
// point and e as their ASCII forms. It reads no hexadecimal, inf or nan, and gives 0 when no digit
// starts the text. An exponent is read only when digits follow it: "1e+" reads as 1 and "+.e5" as
// 0.
TEST(TextToNumber, ReadsTheLeadingNumber) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12", 12},
        {"3.5 节课", 3.5},
        {"  -3.5abc", -3.5},
        {"\t\n\v\f\r+7", 7},
        {"00012", 12},
        {".5", 0.5},
        {"5.", 5},
        {"-.25", -0.25},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {"1.5e+2x", 150},
        {"1e", 1},           // an exponent needs digits, else it is not read
        {"1e+", 1},
        {"2e-x", 2},
        {"1,5", 1},          // a decimal comma is not a decimal mark
        {"0x10", 0},         // no hexadecimal
        {"inf", 0},          // no words
        {"-infinity", 0},
        {"nan", 0},
        {"abc", 0},
        {"", 0},
        {".", 0},
        {"-", 0},
        {"+.e5", 0},
        {"- 5", 0},
        {"\xC2\xA0" "5", 0},  // U+00A0 is not white space of the C locale
        {"１２", 12},
        {"１２．５", 12.5},
        {"－５", -5},
        {"\xE3\x80\x80" "8", 8},  // ideographic space
        {"１ｅ２", 100},
        {"12\xEF\xBC", 12},       // cut full-width character after the number
        {"\xE3\x80", 0},
        {"0e99999999999999999999", 0},
        {"000123", 123},
        {"999999999999999", 999999999999999.0},
        {"9007199254740993", 9007199254740992.0},  // 16 digits: rounded as strtod rounds
    };
    // Each row is compared exactly with ==, so the value read must be the nearest double, as
    // strtod gives it.
    for (const auto& c : cases) EXPECT_EQ(text_to_number(c.text), c.value) << c.text;
}

// Out-of-range results saturate: overflow gives plus or minus HUGE_VAL, and underflow past the
// smallest subnormal gives 0. Very long digit or exponent strings must saturate the same way
// rather than wrap.
TEST(TextToNumber, OutOfRangeSaturatesLikeStrtod) {
    EXPECT_EQ(text_to_number("1e400"), HUGE_VAL);
    EXPECT_EQ(text_to_number("-1e400"), -HUGE_VAL);
    EXPECT_EQ(text_to_number("1e99999999999999999999999"), HUGE_VAL);
    EXPECT_EQ(text_to_number(std::string(400, '9')), HUGE_VAL);
    EXPECT_EQ(text_to_number("1e-400"), 0.0);
    EXPECT_EQ(text_to_number("0.000001e-99999999999999999999"), 0.0);
    // 1e-310 is below DBL_MIN (about 2.2e-308) but above the smallest subnormal (about 4.9e-324),
    // so it survives as a nonzero value.
    EXPECT_EQ(text_to_number("1e-310"), 1e-310);  // subnormal, still a value
}

TEST(TextToNumber, ReadsBackWhatNumberToTextWrites) {
    // Counters and totals live in label captions and are read back to be changed.
    for (int64_t i = -2000; i <= 2000; ++i) {
        // i * 1000003 spans about plus or minus 2000006000, well within thirteen digits, so the
        // printed text is exact and must read back to the same double. ASSERT stops at the first
        // mismatch instead of reporting thousands of them.
        const double whole = static_cast<double>(i * 1000003);
        ASSERT_EQ(text_to_number(number_to_text(whole)), whole);
        const double half = i + 0.5;
        ASSERT_EQ(text_to_number(number_to_text(half)), half);
    }
    // 9999999999999 is the largest whole number that "%.13g" still writes without an exponent.
    EXPECT_EQ(text_to_number(number_to_text(9999999999999.0)), 9999999999999.0);
    // The sum prints as "0.3", which reads back as 0.3 rather than 0.30000000000000004. So only
    // the tolerant numbers_equal holds here, not exact equality.
    EXPECT_TRUE(numbers_equal(text_to_number(number_to_text(0.1 + 0.2)), 0.3));
}

// text_to_int truncates the leading number toward zero and clamps to int32. It does not read
// exponents, so "1e5" gives 1. Leading zeros do not count toward overflow, so 32 digits that spell
// 42 still give 42.
TEST(TextToInt, ReadsDigitsAndClamps) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"12", 12},
        {"12.7", 12},
        {"-2.9", -2},
        {"  +42x", 42},
        {"007", 7},
        {"１２３", 123},
        {"－１２", -12},
        {"1e5", 1},
        {"0x10", 0},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"2147483647", kIntMax},
        {"2147483648", kIntMax},
        {"-2147483648", kIntMin},
        {"-2147483649", kIntMin},
        {"99999999999999999999999999999999", kIntMax},
        {"-99999999999999999999999999999999", kIntMin},
        {"00000000000000000000000000000042", 42},
    };
    for (const auto& c : cases) EXPECT_EQ(text_to_int(c.text), c.value) << c.text;
}

// Conversion truncates toward zero and saturates at the int32 limits; NaN gives 0.
TEST(NumberToInt, TruncatesTowardZeroAndClamps) {
    const struct {
        double value;
        int32_t result;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {0.0, 0},
        {2147483647.9, kIntMax},
        {-2147483648.9, kIntMin},
        {1e20, kIntMax},
        {-1e20, kIntMin},
        {HUGE_VAL, kIntMax},
        {-HUGE_VAL, kIntMin},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(number_to_int(c.value), c.result) << c.value;
}

// 9223372036854775808.0 is 2^63, one past the int64 maximum, so it clamps. -2^63 is exactly
// representable and is the minimum itself. The literal 9007199254740993.0 is already rounded to
// 2^53 when compiled, so 9007199254740992 is expected.
TEST(NumberToInt64, TruncatesTowardZeroAndClampsAt64Bits) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    const struct {
        double value;
        int64_t result;
    } cases[] = {
        {-2.9, -2},
        {4294967294.5, 4294967294},  // two recharges of 2147483647 hours
        {-3e9, -3000000000},
        {9007199254740993.0, 9007199254740992},
        {9223372036854775808.0, kMax},
        {-9223372036854775808.0, kMin},
        {1e300, kMax},
        {-HUGE_VAL, kMin},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(number_to_int64(c.value), c.result) << c.value;
}

// The tolerance is absolute, not relative. At 10001, a difference of 5e-8 is equal and 2e-7 is
// not, where a relative 1e-7 would allow about 1e-3. NaN is never equal, not even to NaN.
TEST(NumberComparison, EqualWithinOneTenMillionth) {
    EXPECT_TRUE(numbers_equal(7, 7.00000001));
    EXPECT_FALSE(numbers_equal(7, 7.001));
    EXPECT_TRUE(numbers_equal(0.1 + 0.2, 0.3));
    EXPECT_TRUE(numbers_equal(10001, 10001.00000005));
    EXPECT_FALSE(numbers_equal(10001, 10001.0000002));
    EXPECT_FALSE(numbers_equal(std::nan(""), std::nan("")));

    // number_below is true only when the first number is smaller by more than the tolerance, so
    // numbers within 1e-7 are neither below nor above each other.
    EXPECT_TRUE(number_below(6.999, 7));
    EXPECT_FALSE(number_below(7, 7.00000001));  // within 1e-7: neither below nor above
    EXPECT_FALSE(number_below(7.00000001, 7));
    EXPECT_FALSE(number_below(8, 7));
}

// Qt sets the process locale from the environment; a decimal comma there must not
// change the texts the program writes and reads back.
TEST(NumberText, DoesNotFollowTheProcessLocale) {
    // Copied into a std::string because the pointer setlocale returns may be overwritten by the
    // next setlocale call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "nl_NL.UTF-8"}) {
        // A candidate counts only when setlocale accepts it and its decimal point really is a
        // comma.
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point == std::string(",")) {
            found = name;
            break;
        }
    }
    // None installed system-wide: compile one for this process, as a machine with a
    // German desktop would have it. The folder goes with the test; the loaded locale
    // stays mapped until the process ends.
    testing::TempFolder compiled;
    if (!found) {
        const std::string dir = compiled.path().string();
        // localedef compiles a German UTF-8 locale into the temporary folder, with its output
        // discarded. Setting LOCPATH then makes glibc look for locales in that folder.
        const std::string command = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) {
            setenv("LOCPATH", dir.c_str(), 1);
            if (std::setlocale(LC_ALL, "de_DE.UTF-8")) found = "de_DE.UTF-8 (compiled)";
        }
    }
    // GTEST_SKIP returns from the test, so the locale and LOCPATH are restored first; otherwise
    // later tests would run under the changed locale.
    if (!found) {
        std::setlocale(LC_ALL, saved.c_str());
        unsetenv("LOCPATH");
        GTEST_SKIP() << "no locale with a decimal comma is installed, and localedef could not make one";
    }
    // "%.1f" of 2.5 printing "2,5" shows that the comma locale really is in effect. Without that,
    // the checks below would prove nothing.
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 2.5);
    EXPECT_STREQ(printed, "2,5") << "the locale " << found << " is not in effect";

    EXPECT_EQ(number_to_text(2.5), "2.5");
    EXPECT_EQ(number_to_text(0.1 + 0.2), "0.3");
    EXPECT_EQ(number_to_text(1e20), "1e+20");
    EXPECT_EQ(text_to_number("2.5"), 2.5);
    // Even under a comma locale, "2,5" reads only up to the comma and gives 2.
    EXPECT_EQ(text_to_number("2,5"), 2);
    EXPECT_EQ(text_to_number("1.5e3"), 1500);
    // The no-break space is still not taken as leading white space, so nothing is read.
    EXPECT_EQ(text_to_number("\xC2\xA0" "5"), 0);
    EXPECT_EQ(text_to_int(" 12"), 12);
    // The original locale is restored so later tests in this process see the C behaviour again.
    std::setlocale(LC_ALL, saved.c_str());
    unsetenv("LOCPATH");
}

}  // namespace
}  // namespace qinghe
