#pragma once
// A value read from or written to a record field, carrying its kind.
#include <cstdint>
#include <string>
#include <string_view>

#include "store/core/datetime.h"

namespace qinghe {

enum class Kind { Boolean, Int8, Int16, Int32, Int64, Float32, Number, Text, DateTime };

bool is_numeric(Kind k);
// Int8, Int16, Int32 or Int64.
bool is_whole(Kind k);
// The value limited to the range of a whole-number kind (unchanged for any other kind).
int64_t clamp_whole(Kind k, int64_t v);
// Name used in a record file's field list ("boolean", "int32", "datetime", ...).
std::string_view kind_name(Kind k);
bool kind_from_name(std::string_view name, Kind& out);

class Value {
public:
    Value() = default;  // the empty text
    static Value boolean(bool b);
    static Value integer(int32_t i);           // Kind::Int32
    static Value whole(Kind k, int64_t i);     // any whole-number kind, clamped to its range
    static Value number(double d);             // Kind::Number
    static Value float32(float f);
    static Value text(std::string s);
    static Value datetime(DateTime t);
    static Value empty_of(Kind k);             // false, 0, "", 1899-12-30 00:00:00
    // Becomes the text, reusing the room the value already has for one.
    void assign_text(std::string_view s);
    // Becomes the number or the date-time, keeping that room for a later text.
    void assign_number(double d) {
        kind_ = Kind::Number;
        int_ = 0;
        real_ = d;
        text_.clear();
    }
    void assign_datetime(DateTime t) {
        kind_ = Kind::DateTime;
        int_ = t.seconds;
        real_ = 0.0;
        text_.clear();
    }

    Kind kind() const { return kind_; }
    bool is_numeric() const { return qinghe::is_numeric(kind_); }

    // Raw accessors: valid only for the matching kind.
    bool as_bool() const { return int_ != 0; }
    int64_t as_whole() const { return int_; }
    double as_real() const { return real_; }
    const std::string& as_text() const { return text_; }
    DateTime as_datetime() const { return DateTime{int_}; }

    // Any numeric kind widened to a number (exact for whole kinds).
    double to_number() const;
    // Converts a numeric value to another numeric kind (whole kinds truncate toward
    // zero and clamp to their range). Precondition: both kinds numeric.
    Value converted_to(Kind k) const;

    bool operator==(const Value& o) const;

private:
    Kind kind_ = Kind::Text;
    int64_t int_ = 0;     // boolean, whole kinds, date-time seconds
    double real_ = 0.0;   // float32, number
    std::string text_;
};

}  // namespace qinghe
