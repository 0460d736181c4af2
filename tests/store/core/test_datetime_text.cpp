// Date-time texts and the calendar under them.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "store/core/datetime.h"
#include "store/core/text_forms.h"

namespace qinghe {
namespace {

// Formats through to_civil as zero-padded "yyyy-mm-dd hh:mm:ss". Comparing these strings checks
// every civil field and makes a failure readable.
std::string show(DateTime t) {
    const CivilTime c = to_civil(t);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
    return buf;
}

// The written form drops trailing zero parts. With 0 seconds it ends at 分; with 0 minutes and 0
// seconds it ends at 时; at midnight it is the date alone. A nonzero second keeps the zero hour and
// minute, as in "0时0分5秒". Each text must read back to the same value with ok set.
TEST(DateTimeText, WritesTheShortestFormAndReadsItBack) {
    const struct {
        DateTime value;
        const char* text;
    } cases[] = {
        {make_datetime(2020, 1, 2, 3, 4, 5), "2020年1月2日3时4分5秒"},
        {make_datetime(2020, 1, 2, 3, 4, 0), "2020年1月2日3时4分"},
        {make_datetime(2020, 1, 2, 3, 0, 0), "2020年1月2日3时"},
        {make_datetime(2020, 1, 2, 0, 0, 0), "2020年1月2日"},
        {make_datetime(2020, 1, 2, 0, 0, 5), "2020年1月2日0时0分5秒"},
        {make_datetime(2020, 12, 31, 23, 59, 0), "2020年12月31日23时59分"},
        {make_datetime(100, 1, 1), "100年1月1日"},
        {make_datetime(9999, 12, 31), "9999年12月31日"},
        {make_datetime(1899, 12, 30), "1899年12月30日"},
        {make_datetime(1005, 10, 20, 10, 0, 30), "1005年10月20日10时0分30秒"},
        {make_datetime(101, 1, 10, 20, 30, 40), "101年1月10日20时30分40秒"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(datetime_to_text(c.value), c.text);
        bool ok = false;
        EXPECT_EQ(show(text_to_datetime(c.text, &ok)), show(c.value)) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
}

// Values outside the range are written as its nearer end. 99-12-31 23:59:59 and INT64_MIN both
// become 100年1月1日. 9999-12-31 00:00:01, one second past datetime_max (that day's midnight),
// becomes 9999年12月31日.
TEST(DateTimeText, WritesValuesOutsideTheRangeAsItsNearerEnd) {
    EXPECT_EQ(datetime_to_text(make_datetime(99, 12, 31, 23, 59, 59)), "100年1月1日");
    EXPECT_EQ(datetime_to_text(DateTime{INT64_MIN}), "100年1月1日");
    EXPECT_EQ(datetime_to_text(make_datetime(9999, 12, 31, 0, 0, 1)), "9999年12月31日");
    EXPECT_EQ(datetime_to_text(DateTime{INT64_MAX}), "9999年12月31日");
}

// ASSERT rather than EXPECT stops at the first failing second instead of reporting up to 86400
// failures.
TEST(DateTimeText, RoundTripsEverySecondOfADay) {
    const DateTime day = make_datetime(2020, 1, 2);
    for (int64_t s = 0; s < 86400; ++s) {
        const DateTime t{day.seconds + s};
        bool ok = false;
        ASSERT_EQ(text_to_datetime(datetime_to_text(t), &ok), t) << datetime_to_text(t);
        ASSERT_TRUE(ok);
    }
}

// Any of - / . : or their full-width forms may separate the parts, and 秒 may close the text.
// Everything after 秒 is ignored.
TEST(DateTimeText, ReadsOtherSeparatorsAndForms) {
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"2020-1-2 3:04:05", "2020-01-02 03:04:05"},
        {"2020/01/02 03:04", "2020-01-02 03:04:00"},
        {"2020.1.2.3.4.5", "2020-01-02 03:04:05"},
        {"2020:1:2:3:4:5", "2020-01-02 03:04:05"},
        {"2020-1-2-3-4-5", "2020-01-02 03:04:05"},
        {"2020/1/2/3/4/5秒", "2020-01-02 03:04:05"},
        {"2020年1月2日3时4分5", "2020-01-02 03:04:05"},
        {"2020年1月2日3时4分5秒以后的字都不看", "2020-01-02 03:04:05"},
        {"2020-1-2 3:4:5秒x", "2020-01-02 03:04:05"},
        {"２０２０年１月２日３时", "2020-01-02 03:00:00"},   // full-width digits
        {"2020－1－2　3：04", "2020-01-02 03:04:00"},       // full-width signs and space
        {"0100-01-01", "0100-01-01 00:00:00"},
        {"9999-12-31 23:59:59", "9999-12-31 23:59:59"},
        // Components may follow one another directly, each up to its digit limit.
        {"20200102030405", "2020-01-02 03:04:05"},
        {"202001021230", "2020-01-02 12:30:00"},
        {"2020123", "2020-12-03 00:00:00"},
        {"20201-1-1", "2020-01-01 01:00:00"},
        {"2020-1-2 0003", "2020-01-02 00:03:00"},
    };
    // Parts written back to back are split by digit limit. "2020123" reads year 2020, month 12,
    // day 3. "20201-1-1" reads year 2020, then month 1, day 1 and hour 1.
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(show(text_to_datetime(c.text, &ok)), c.value) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
}

// The failure value is datetime_min, 0100-01-01 00:00:00. ok starts true so the test sees the
// parser set it false. A trailing space after the seconds is rejected, while text after 秒 is
// accepted.
TEST(DateTimeText, InvalidTextsGiveTheFailureValue) {
    const char* cases[] = {
        "",
        "abc",
        "2020",                    // month and day are required
        "2020年1月",
        "2020年2月30日",
        "2020年13月1日",
        "2020年0月1日",
        "2020年1月0日",
        "2020年4月31日",
        "2020年1月2日24时",
        "2020-1-2 23:60",
        "2020-1-2 23:59:60",
        "99-1-1",                  // year below 100
        "10000-1-1",               // the fifth digit is read as the month: 0
        "2020-001-1",
        "2020-1-2 3:04:05 ",       // only 秒 may follow the second
        "2020-1-2 3:04:05.5",
        "2020-1-2T3:04:05",
        "2020-1-2  3:04",          // one separator at most
        "2020年1月2日 3时4分",
        "2020--1-2",
        "2020年1月2日3时4分5分",
        "-2020-1-2",
        "\xE5\xB9",                // cut 年
        ("2020\xE5\xB9" "1-2"),
    };
    for (const char* text : cases) {
        bool ok = true;
        EXPECT_EQ(show(text_to_datetime(text, &ok)), "0100-01-01 00:00:00") << text;
        EXPECT_FALSE(ok) << text;
    }
}

// The leap rule: every fourth year, except centuries that are not divisible by 400. So 1900 and
// 2100 fail, while 2000 and 2400 pass.
TEST(DateTimeText, KnowsLeapYears) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"1900年2月29日", false}, {"2000年2月29日", true}, {"2019年2月29日", false},
        {"2020年2月29日", true},  {"2100年2月29日", false}, {"2400年2月29日", true},
        {"2019年2月28日", true},  {"2020年2月30日", false},
    };
    for (const auto& c : cases) {
        // ok starts opposite to the expected result, so the parser must write it either way.
        bool ok = !c.valid;
        const DateTime t = text_to_datetime(c.text, &ok);
        EXPECT_EQ(ok, c.valid) << c.text;
        if (c.valid) {
            // A valid date reads back to exactly the text it came from.
            EXPECT_EQ(datetime_to_text(t), c.text);
        }
    }
    EXPECT_FALSE(is_leap_year(1900));
    EXPECT_TRUE(is_leap_year(2000));
    EXPECT_FALSE(is_leap_year(2019));
    EXPECT_TRUE(is_leap_year(2020));
}

// With no ok pointer, an invalid text still gives datetime_min and a valid one still parses.
TEST(DateTimeText, WithoutOkStillGivesTheFailureValue) {
    EXPECT_EQ(text_to_datetime("2020年13月1日"), datetime_min());
    EXPECT_EQ(text_to_datetime("2020年12月1日"), make_datetime(2020, 12, 1));
}

TEST(DatePart, CutsToMidnightWithinTheRange) {
    EXPECT_EQ(date_part(make_datetime(2020, 1, 2, 23, 59, 59)), date_part(make_datetime(2020, 1, 2)));
    EXPECT_EQ(date_part(make_datetime(2020, 1, 2, 23, 59, 59)), make_datetime(2020, 1, 2));
    // 1969 is before make_datetime(1970, 1, 1) == 0, so its seconds are negative. The expected
    // result shows the cut rounds down to that day's midnight, not toward zero.
    EXPECT_EQ(date_part(make_datetime(1969, 12, 31, 23, 0, 0)), make_datetime(1969, 12, 31));
    // Year 1 lies below the range and clamps to datetime_min. 9999-12-31 12:00 clamps to
    // datetime_max, that day's midnight.
    EXPECT_EQ(date_part(make_datetime(1, 1, 1, 12)), datetime_min());
    EXPECT_EQ(date_part(make_datetime(9999, 12, 31, 12)), datetime_max());
    EXPECT_EQ(date_part(DateTime{INT64_MAX}), datetime_max());
}

// The program's clock is bracketed between two localtime_r readings, because the second may tick
// between calls. tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1.
TEST(CurrentDateTime, IsTheLocalClockInWholeSeconds) {
    const auto local_now = [] {
        const time_t now = time(nullptr);
        tm local{};
        localtime_r(&now, &local);
        return make_datetime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec);
    };
    const DateTime before = local_now();
    const DateTime now = current_datetime();
    const DateTime after = local_now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    // The clock labels write it and the handlers read it back.
    EXPECT_EQ(text_to_datetime(datetime_to_text(now)), now);
}

// Every day of the range: make_datetime and to_civil agree with days_in_month and
// count the days without gaps.
TEST(Calendar, CountsEveryDayOfTheRange) {
    // Every day is counted from 100-01-01 to 9999-12-31, about 3.6 million days, each exactly
    // 86400 seconds after the one before.
    DateTime expected = datetime_min();
    for (int year = 100; year <= 9999; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= days_in_month(year, month); ++day) {
                const DateTime t = make_datetime(year, month, day);
                ASSERT_EQ(t, expected) << year << "-" << month << "-" << day;
                const CivilTime c = to_civil(t);
                ASSERT_TRUE(c.year == year && c.month == month && c.day == day && c.hour == 0);
                expected.seconds += 86400;
            }
        }
    }
    // After the loop, expected is one day past the last date, so one day back gives datetime_max.
    EXPECT_EQ(expected.seconds - 86400, datetime_max().seconds);
    EXPECT_EQ(make_datetime(1970, 1, 1), DateTime{0});
    EXPECT_EQ(show(datetime_empty()), "1899-12-30 00:00:00");
    // A month outside 1 to 12 has zero days.
    EXPECT_EQ(days_in_month(2021, 13), 0);
}

}  // namespace
}  // namespace qinghe
