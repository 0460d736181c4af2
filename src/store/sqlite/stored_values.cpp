/*
 * Converts between Values and a record file's cells. bind_value writes a Value by the Value's own
 * kind. stored_value reads a cell back and keeps the field's kind only when both the storage class
 * and the value fit it; otherwise it returns Text, Number or Int64. display_text formats plain
 * Int32, Int64, Number and Text cells straight from the column and sends every other case through
 * stored_value and the Value overload.
 */
#include "store/sqlite/stored_values.h"

#include <algorithm>
#include <cstdint>

#include "store/core/text_forms.h"

namespace qinghe {
namespace {

// A Boolean field takes only 0 or 1, so a stored 2 reads as Int64 2. A whole kind is kept only
// when clamp_whole leaves v unchanged; any other integer comes back as Int64.
Value integer_value(Kind field_kind, int64_t v) {
    if (field_kind == Kind::Boolean && (v == 0 || v == 1)) return Value::boolean(v == 1);
    if (is_whole(field_kind) && clamp_whole(field_kind, v) == v) return Value::whole(field_kind, v);
    return Value::whole(Kind::Int64, v);
}

Value real_value(Kind field_kind, double d) {
    // The range check comes first because converting a double outside float's range to float is
    // undefined. The round trip then rejects any double that is not exactly a float: 0.1 read into
    // a Float32 field fails it and stays a Number.
    if (field_kind == Kind::Float32) {
        // A float32 field holds exactly a float; anything else is shown for what it is.
        const bool in_range = d >= -3.4028234663852886e38 && d <= 3.4028234663852886e38;
        if (in_range && static_cast<double>(static_cast<float>(d)) == d)
            return Value::float32(static_cast<float>(d));
    }
    return Value::number(d);
}

Value text_value(Kind field_kind, std::string_view text) {
    // Only text in the exact stored date-time form becomes a DateTime. Anything else stays Text,
    // so the caller's kind check fails on it.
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

bool bind_value(sql::Statement& st, int index, const Value& v) {
    // The switch is on the value's kind, not the column's. The default arm covers the whole kinds,
    // bound as 64-bit integers.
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
    if (cell == nullptr) return Value::empty_of(field_kind);
    // The default arm takes every other storage class, including blobs, as text.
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
        default: return text_value(field_kind, sql::value_text(cell));
    }
}

std::string display_text(sqlite3_value* cell, Kind field_kind) {
    // Numbers and texts of their own fields straight from the column.
    if (cell != nullptr) {
        const int type = sqlite3_value_type(cell);
        // This shortcut covers only the kinds whose display needs no range or form check. Boolean,
        // Float32 and DateTime go through stored_value.
        if (type == SQLITE_INTEGER && (field_kind == Kind::Int32 || field_kind == Kind::Int64))
            return number_to_text(static_cast<int64_t>(sqlite3_value_int64(cell)));
        if (type == SQLITE_FLOAT && field_kind == Kind::Number) return number_to_text(sqlite3_value_double(cell));
        if (type == SQLITE_TEXT && field_kind == Kind::Text) return std::string(sql::value_text(cell));
    }
    return display_text(stored_value(cell, field_kind));
}

}  // namespace qinghe
