/*
 * Implements Value, a tagged holder that keeps booleans, whole numbers and date-time seconds in
 * one 64-bit field, float32 and number in a double, and text in a string, with the kind deciding
 * which of these is meaningful. The factories clamp whole numbers to their kind's range.
 * converted_to moves between numeric kinds, truncating reals toward zero and saturating at each
 * kind's limits. kind_name and kind_from_name map kinds to the names used in a record file's field
 * list, both through one table.
 */
#include "store/core/value.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qinghe {
namespace {

struct KindInfo {
    Kind kind;
    std::string_view name;
};
// One row per Kind. Both name lookups search this table, so a kind without a row names as "text"
// and cannot be read back from a field list.
constexpr KindInfo kKinds[] = {
    {Kind::Boolean, "boolean"}, {Kind::Int8, "int8"},     {Kind::Int16, "int16"},
    {Kind::Int32, "int32"},     {Kind::Int64, "int64"},   {Kind::Float32, "float32"},
    {Kind::Number, "number"},   {Kind::Text, "text"},     {Kind::DateTime, "datetime"},
};

// Truncates toward zero into the range of a whole-number kind; NaN gives 0.
int64_t whole_from_real(Kind k, double d) {
    if (std::isnan(d)) return 0;
    // 2^63 as a double; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    // Doubles at or beyond 2^63 do not fit int64_t, and casting them would be undefined, so they
    // saturate first; -2^63 itself is exact and casts. E.g. 1e19 gives INT64_MAX, which
    // clamp_whole then limits to 2147483647 for Int32.
    int64_t v = d >= kLimit ? INT64_MAX : d < -kLimit ? INT64_MIN : static_cast<int64_t>(d);
    return clamp_whole(k, v);
}

}  // namespace

bool is_whole(Kind k) {
    return k == Kind::Int8 || k == Kind::Int16 || k == Kind::Int32 || k == Kind::Int64;
}

int64_t clamp_whole(Kind k, int64_t v) {
    switch (k) {
        case Kind::Int8: return std::clamp<int64_t>(v, INT8_MIN, INT8_MAX);
        case Kind::Int16: return std::clamp<int64_t>(v, INT16_MIN, INT16_MAX);
        case Kind::Int32: return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
        // Int64 and every non-whole kind pass unchanged.
        default: return v;
    }
}

bool is_numeric(Kind k) { return is_whole(k) || k == Kind::Float32 || k == Kind::Number; }

std::string_view kind_name(Kind k) {
    for (const auto& info : kKinds)
        if (info.kind == k) return info.name;
    // A kind missing from the table names as text.
    return "text";
}

bool kind_from_name(std::string_view name, Kind& out) {
    for (const auto& info : kKinds) {
        if (info.name == name) {
            out = info.kind;
            return true;
        }
    }
    return false;
}

Value Value::boolean(bool b) {
    Value v;
    v.kind_ = Kind::Boolean;
    v.int_ = b ? 1 : 0;
    return v;
}

Value Value::integer(int32_t i) { return whole(Kind::Int32, i); }

Value Value::whole(Kind k, int64_t i) {
    Value v;
    v.kind_ = k;
    v.int_ = clamp_whole(k, i);
    return v;
}

Value Value::number(double d) {
    Value v;
    v.kind_ = Kind::Number;
    v.real_ = d;
    return v;
}

Value Value::float32(float f) {
    Value v;
    v.kind_ = Kind::Float32;
    v.real_ = f;
    return v;
}

Value Value::text(std::string s) {
    Value v;
    v.kind_ = Kind::Text;
    v.text_ = std::move(s);
    return v;
}

Value Value::datetime(DateTime t) {
    Value v;
    v.kind_ = Kind::DateTime;
    v.int_ = t.seconds;
    return v;
}

Value Value::empty_of(Kind k) {
    switch (k) {
        case Kind::Boolean: return boolean(false);
        case Kind::Float32: return float32(0);
        case Kind::Number: return number(0);
        case Kind::Text: return text({});
        case Kind::DateTime: return datetime(datetime_empty());
        default: return whole(k, 0);
    }
}

double Value::to_number() const {
    // Booleans, text and date-times give 0.
    if (is_whole(kind_)) return static_cast<double>(int_);
    if (kind_ == Kind::Float32 || kind_ == Kind::Number) return real_;
    return 0;
}

Value Value::converted_to(Kind k) const {
    if (k == kind_) return *this;
    if (is_whole(k)) {
        // Whole to whole only clamps; from a real it truncates toward zero: -3.9 to Int8 gives -3,
        // and 300.5 gives 127.
        return whole(k, is_whole(kind_) ? int_ : whole_from_real(k, real_));
    }
    const double d = to_number();
    if (k == Kind::Float32) {
        // Beyond float's range the conversion saturates instead of being undefined.
        constexpr double kMax = std::numeric_limits<float>::max();
        // NaN stays NaN; finite values and infinities beyond ±FLT_MAX become ±FLT_MAX.
        return float32(static_cast<float>(std::isnan(d) ? d : std::clamp(d, -kMax, kMax)));
    }
    return number(d);
}

void Value::assign_text(std::string_view s) {
    kind_ = Kind::Text;
    // Zeroing the numeric fields leaves the value as Value::text would build it.
    int_ = 0;
    real_ = 0.0;
    text_.assign(s);
}

bool Value::operator==(const Value& o) const {
    if (kind_ != o.kind_) return false;
    switch (kind_) {
        case Kind::Text: return text_ == o.text_;
        case Kind::Float32:
        // Reals compare exactly, with no kNumberTolerance: NaN never equals itself, and 0.0 equals
        // -0.0.
        case Kind::Number: return real_ == o.real_;
        // Booleans, whole kinds and date-times compare by the 64-bit field.
        default: return int_ == o.int_;
    }
}

}  // namespace qinghe
