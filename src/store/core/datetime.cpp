/*
 * Converts between DateTime seconds and calendar components by counting days from 1970-01-01, and
 * gives the fixed bounds, the empty value and the calendar checks. For in-range components,
 * make_datetime and to_civil undo each other.
 */
#include "store/core/datetime.h"

#include <algorithm>

namespace qinghe {
namespace {

// Days from 1970-01-01 in the proleptic Gregorian calendar (H. Hinnant's algorithm).
// 64-bit throughout, so that unchecked components cannot overflow.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, so the leap day is the last day of its year: January 2020
    // belongs to year 2019.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the year from 1 March: 1 March gives 0, and 1 January (m + 9 = 10) gives (1530 + 2) /
    // 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 come out as 0: there era 4 and doe 135080 give 584388 + 135080 =
    // 719468.
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Rounds toward negative infinity, so -1 second gives day -1 and 1969-12-31 23:59:59 rather than a
// negative time of day.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

DateTime make_datetime(int year, int month, int day, int hour, int minute, int second) {
    return DateTime{days_from_civil(year, month, day) * 86400 + int64_t{hour} * 3600 +
                    int64_t{minute} * 60 + second};
}

CivilTime to_civil(DateTime t) {
    CivilTime c;
    const int64_t days = floor_div(t.seconds, 86400);
    // rest always lies within 0..86399, whatever the sign of seconds.
    int64_t rest = t.seconds - days * 86400;
    civil_from_days(days, c.year, c.month, c.day);
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest / 60 % 60);
    c.second = static_cast<int>(rest % 60);
    return c;
}

DateTime datetime_min() { return make_datetime(100, 1, 1); }
// The bound is midnight, so clamping moves any later time on 9999-12-31 back to 00:00:00.
DateTime datetime_max() { return make_datetime(9999, 12, 31); }
DateTime datetime_empty() { return make_datetime(1899, 12, 30); }

DateTime clamp_datetime(DateTime t) { return std::clamp(t, datetime_min(), datetime_max()); }

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month of 0 makes is_real_moment reject the moment, because no day can be between 1 and 0.
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool is_real_moment(const CivilTime& c) {
    return c.day >= 1 && c.day <= days_in_month(c.year, c.month) && c.hour >= 0 && c.hour <= 23 &&
           c.minute >= 0 && c.minute <= 59 && c.second >= 0 && c.second <= 59;
}

}  // namespace qinghe
