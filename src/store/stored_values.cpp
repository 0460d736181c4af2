/*
 * Defines how record values sit in a record file. Each kind maps to a column type. Date-times are
 * stored as fixed 19-character "YYYY-MM-DD HH:MM:SS" text. Writing goes through bind_value, which
 * uses stored_datetime_text for date-times. Reading goes through stored_value, which keeps the
 * field's kind only when the stored class and value fit it, with parse_stored_datetime serving
 * date-time fields. display_text formats a Value, or takes a shortcut straight from the cell for
 * plain numbers and text.
 */
#include "store/stored_values.h"

#include <algorithm>
#include <cstdint>

#include "store/text_forms.h"

namespace qinghe {
namespace {

// Digits at text[pos .. pos+n) as a number; false when any is not a digit.
bool read_digits(std::string_view text, size_t pos, size_t n, int& out) {
    // The caller must ensure pos + n is within text; parse_stored_datetime checks the length
    // first. On failure, out holds the digits read so far.
    out = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

void put_digits(char* p, int value, int n) {
    // This writes exactly n digits from the right, zero-padded: value 7 with n 2 gives "07".
    // Digits beyond n are dropped, and value is taken to be non-negative.
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

Value integer_value(Kind field_kind, int64_t v) {
    // A Boolean field accepts only 0 or 1. A whole kind is kept only when clamp_whole leaves v as
    // it is; otherwise the value reads as Int64, so a kind check sees the mismatch.
    if (field_kind == Kind::Boolean && (v == 0 || v == 1)) return Value::boolean(v == 1);
    if (is_whole(field_kind) && clamp_whole(field_kind, v) == v) return Value::whole(field_kind, v);
    return Value::whole(Kind::Int64, v);
}

Value real_value(Kind field_kind, double d) {
    // The range test must precede the cast, because an out-of-range double converted to float is
    // undefined. A double such as 0.1, which no float equals exactly, stays a Number.
    if (field_kind == Kind::Float32) {
        // A float32 field holds exactly a float; anything else is shown for what it is.
        const bool in_range = d >= -3.4028234663852886e38 && d <= 3.4028234663852886e38;
        if (in_range && static_cast<double>(static_cast<float>(d)) == d)
            return Value::float32(static_cast<float>(d));
    }
    return Value::number(d);
}

Value text_value(Kind field_kind, std::string_view text) {
    // Text in a DateTime field that fails to parse stays Text instead of becoming a date-time.
    if (field_kind == Kind::DateTime) {
        DateTime t;
        if (parse_stored_datetime(text, t)) return Value::datetime(clamp_datetime(t));
    }
    return Value::text(std::string(text));
}

}  // namespace

std::string_view column_affinity(Kind k) {
    switch (k) {
        case Kind::Float32:
        case Kind::Number: return "REAL";
        case Kind::Text:
        case Kind::DateTime: return "TEXT";
        default: return "INTEGER";
    }
}

std::string stored_datetime_text(DateTime t) {
    // Clamping keeps the year within four digits, so put_digits loses nothing and
    // parse_stored_datetime reads the text back. The buffer has no terminator; exactly 19 bytes
    // are copied.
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
    return std::string(buf, sizeof buf);
}

bool parse_stored_datetime(std::string_view text, DateTime& out) {
    // The length and separator check runs first, so every read_digits call stays inside text.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return false;
    int y, mo, d, h, mi, s;
    if (!read_digits(text, 0, 4, y) || !read_digits(text, 5, 2, mo) || !read_digits(text, 8, 2, d) ||
        !read_digits(text, 11, 2, h) || !read_digits(text, 14, 2, mi) || !read_digits(text, 17, 2, s))
        return false;
    // out is written only after every digit group passes and is_real_moment accepts the fields; on
    // any failure out is left untouched.
    if (!is_real_moment(CivilTime{y, mo, d, h, mi, s})) return false;
    out = make_datetime(y, mo, d, h, mi, s);
    return true;
}

bool bind_value(sql::Statement& st, int index, const Value& v) {
    // The switch follows the value's kind, which must already be the field's. Whole kinds fall to
    // the default arm as 64-bit integers.
    switch (v.kind()) {
        case Kind::Boolean: return st.bind_int64(index, v.as_bool() ? 1 : 0);
        case Kind::Float32:
        case Kind::Number: return st.bind_double(index, v.as_real());
        case Kind::Text: return st.bind_text(index, v.as_text());
        case Kind::DateTime: return st.bind_text(index, stored_datetime_text(v.as_datetime()));
        default: return st.bind_int64(index, v.as_whole());
    }
}

Value stored_value(sqlite3_value* cell, Kind field_kind) {
    // A null cell means the cursor is at the end. It reads the same as SQL NULL, as the kind's
    // empty value.
    if (cell == nullptr) return Value::empty_of(field_kind);
    switch (sqlite3_value_type(cell)) {
        case SQLITE_NULL: return Value::empty_of(field_kind);
        case SQLITE_INTEGER: {
            const int64_t v = sqlite3_value_int64(cell);
            if (field_kind == Kind::Boolean || is_whole(field_kind))
                return integer_value(field_kind, v);
            return Value::whole(Kind::Int64, v);
        }
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(cell);
            if (field_kind == Kind::Float32 || field_kind == Kind::Number)
                return real_value(field_kind, d);
            return Value::number(d);
        }
        // Text and any other storage class go through value_text.
        default: return text_value(field_kind, sql::value_text(cell));
    }
}

std::string display_text(const Value& v) {
    switch (v.kind()) {
        // The default arm covers every whole kind.
        case Kind::Boolean: return v.as_bool() ? "真" : "假";
        case Kind::Float32:
        case Kind::Number: return number_to_text(v.as_real());
        case Kind::Text: return v.as_text();
        case Kind::DateTime: return datetime_to_text(v.as_datetime());
        default: return number_to_text(v.as_whole());
    }
}

std::string display_text(sqlite3_value* cell, Kind field_kind) {
    // Numbers and texts of their own fields straight from the column.
    if (cell != nullptr) {
        const int type = sqlite3_value_type(cell);
        if (type == SQLITE_INTEGER && (field_kind == Kind::Int32 || field_kind == Kind::Int64))
            return number_to_text(static_cast<int64_t>(sqlite3_value_int64(cell)));
        if (type == SQLITE_FLOAT && field_kind == Kind::Number) return number_to_text(sqlite3_value_double(cell));
        if (type == SQLITE_TEXT && field_kind == Kind::Text) return std::string(sql::value_text(cell));
    }
    return display_text(stored_value(cell, field_kind));
}

}  // namespace qinghe
