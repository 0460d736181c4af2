/*
 * Writes and reads the fixed 19-character date-time form that values are stored in, and turns a
 * value into the text a list shows. Writing clamps the time to the years 100 to 9999, so that
 * every form has four year digits; reading accepts only that exact layout and a real calendar
 * moment.
 */
#include "store/core/stored_text.h"

#include <algorithm>

#include "store/core/text_forms.h"

namespace qinghe {
namespace {

// Digits at text[pos .. pos+n) as a number; false when any is not a digit.
bool read_digits(std::string_view text, size_t pos, size_t n, int& out) {
    // Callers keep pos + n inside the text; parse_stored_datetime checks the length of 19 before
    // any call.
    out = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

void put_digits(char* p, int value, int n) {
    // Fills from the right and keeps only the low n digits: 7 with n = 2 gives "07".
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

std::string stored_datetime_text(DateTime t) {
    const DateTime lo = make_datetime(100, 1, 1);
    const DateTime hi = make_datetime(9999, 12, 31, 23, 59, 59);
    const CivilTime c = to_civil(std::clamp(t, lo, hi));
    char buf[19];
    put_digits(buf, c.year, 4);
    buf[4] = '-';
    put_digits(buf + 5, c.month, 2);
    buf[7] = '-';
    put_digits(buf + 8, c.day, 2);
    buf[10] = ' ';
    put_digits(buf + 11, c.hour, 2);
    buf[13] = ':';
    put_digits(buf + 14, c.minute, 2);
    buf[16] = ':';
    put_digits(buf + 17, c.second, 2);
    // The buffer holds no terminating NUL, so its length is passed.
    return std::string(buf, sizeof buf);
}

bool parse_stored_datetime(std::string_view text, DateTime& out) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return false;
    int y, mo, d, h, mi, s;
    if (!read_digits(text, 0, 4, y) || !read_digits(text, 5, 2, mo) || !read_digits(text, 8, 2, d) ||
        !read_digits(text, 11, 2, h) || !read_digits(text, 14, 2, mi) || !read_digits(text, 17, 2, s))
        return false;
    // Digits alone allow impossible moments such as 2023-02-30 or hour 25; this refuses them.
    if (!is_real_moment(CivilTime{y, mo, d, h, mi, s})) return false;
    out = make_datetime(y, mo, d, h, mi, s);
    return true;
}

std::string display_text(const Value& v) {
    switch (v.kind()) {
        case Kind::Boolean: return v.as_bool() ? "真" : "假";
        case Kind::Float32:
        case Kind::Number: return number_to_text(v.as_real());
        case Kind::Text: return v.as_text();
        case Kind::DateTime: return datetime_to_text(v.as_datetime());
        // Every whole-number kind ends up here and shows as an integer.
        default: return number_to_text(v.as_whole());
    }
}

}  // namespace qinghe
