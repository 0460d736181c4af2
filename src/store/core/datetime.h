#pragma once
// A local calendar date-time to the second (proleptic Gregorian, no time zone).
#include <compare>
#include <cstdint>

namespace qinghe {

struct DateTime {
    // Seconds since 1970-01-01 00:00:00 of the same (local) calendar.
    int64_t seconds = 0;
    auto operator<=>(const DateTime&) const = default;
};

struct CivilTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Builds a date-time from components; the components are not range-checked.
DateTime make_datetime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
CivilTime to_civil(DateTime t);

// The bounds every formatted, cut or compared date-time is first limited to.
DateTime datetime_min();           // 0100-01-01 00:00:00
DateTime datetime_max();           // 9999-12-31 00:00:00
DateTime clamp_datetime(DateTime t);

// The empty value of the date-time kind: 1899-12-30 00:00:00.
DateTime datetime_empty();

bool is_leap_year(int year);
int days_in_month(int year, int month);
// True when month, day and time of day name a moment that exists (of any year).
bool is_real_moment(const CivilTime& c);

}  // namespace qinghe
