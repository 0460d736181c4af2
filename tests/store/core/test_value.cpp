// Values with their kinds: names, empty values, widening and numeric conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "store/core/value.h"

namespace qinghe {
namespace {

// The tests loop over this list, so the per-kind checks cover exactly these nine kinds.
constexpr Kind kAllKinds[] = {Kind::Boolean, Kind::Int8,   Kind::Int16, Kind::Int32,   Kind::Int64,
                              Kind::Float32, Kind::Number, Kind::Text,  Kind::DateTime};

TEST(ValueKind, NamesReadBackAndOnlyNumbersAreNumeric) {
    for (const Kind k : kAllKinds) {
        Kind back = Kind::Text;
        ASSERT_TRUE(kind_from_name(kind_name(k), back)) << kind_name(k);
        EXPECT_EQ(back, k);
        // Every kind except Boolean, Text and DateTime must report itself as numeric.
        const bool numeric = k != Kind::Boolean && k != Kind::Text && k != Kind::DateTime;
        EXPECT_EQ(is_numeric(k), numeric) << kind_name(k);
    }
    // A failed lookup must leave the output argument unchanged. Names are matched exactly, so
    // "TEXT" is rejected.
    Kind untouched = Kind::Boolean;
    EXPECT_FALSE(kind_from_name("integer", untouched));
    EXPECT_FALSE(kind_from_name("TEXT", untouched));
    EXPECT_EQ(untouched, Kind::Boolean);
}

TEST(ValueKind, EmptyValuesOfEachKind) {
    EXPECT_EQ(Value::empty_of(Kind::Boolean), Value::boolean(false));
    EXPECT_EQ(Value::empty_of(Kind::Int16), Value::whole(Kind::Int16, 0));
    EXPECT_EQ(Value::empty_of(Kind::Number), Value::number(0));
    EXPECT_EQ(Value::empty_of(Kind::Float32), Value::float32(0));
    EXPECT_EQ(Value::empty_of(Kind::Text), Value::text(""));
    // The empty date time is the one made from 1899-12-30, not a zero count of seconds from some
    // other day.
    EXPECT_EQ(Value::empty_of(Kind::DateTime), Value::datetime(make_datetime(1899, 12, 30)));
    for (const Kind k : kAllKinds) EXPECT_EQ(Value::empty_of(k).kind(), k);
    // A default-constructed Value equals the empty text.
    EXPECT_EQ(Value(), Value::text(""));
}

TEST(ValueKind, EqualityNeedsTheSameKind) {
    // Equality compares the kind as well as the value: integer(5) and an Int64 holding 5 differ.
    // The conversion table below also shows that integer builds an Int32.
    EXPECT_FALSE(Value::integer(5) == Value::whole(Kind::Int64, 5));
    EXPECT_FALSE(Value::number(1) == Value::integer(1));
    EXPECT_FALSE(Value::boolean(true) == Value::integer(1));
    EXPECT_TRUE(Value::text("张三") == Value::text("张三"));
    EXPECT_FALSE(Value::text("张三") == Value::text("张三 "));
}

TEST(ValueNumeric, WholeKindsClampToTheirRange) {
    // whole clamps its int64 argument to the kind's range when the value is made, so 300 stored as
    // Int8 becomes 127.
    EXPECT_EQ(Value::whole(Kind::Int8, 300).as_whole(), 127);
    EXPECT_EQ(Value::whole(Kind::Int8, -300).as_whole(), -128);
    EXPECT_EQ(Value::whole(Kind::Int16, -40000).as_whole(), -32768);
    EXPECT_EQ(Value::whole(Kind::Int32, int64_t{1} << 40).as_whole(), INT32_MAX);
    EXPECT_EQ(Value::whole(Kind::Int64, INT64_MIN).as_whole(), INT64_MIN);
}

TEST(ValueNumeric, WidensExactlyAndConvertsByTruncation) {
    // 2^53 + 1 has no double; the literal rounds to 2^53, so both Int64 2^53 and this value widen
    // to 9007199254740992.0.
    const double big = 9007199254740993.0;  // not a double: rounds to 2^53
    EXPECT_EQ(Value::whole(Kind::Int64, int64_t{1} << 53).to_number(), 9007199254740992.0);
    EXPECT_EQ(Value::whole(Kind::Int64, 10001).to_number(), 10001.0);
    EXPECT_EQ(Value::float32(0.1f).to_number(), static_cast<double>(0.1f));
    EXPECT_EQ(Value::number(big).to_number(), big);
    // to_number does not parse text: a Text value gives 0 even when it holds "12".
    EXPECT_EQ(Value::text("12").to_number(), 0);

    // converted_to truncates toward zero, maps NaN to 0 and saturates at each whole kind's limits.
    // For Float32 it clamps to plus or minus FLT_MAX rather than producing infinity.
    const struct {
        Value from;
        Kind to;
        Value expected;
    } cases[] = {
        {Value::number(2.9), Kind::Int32, Value::integer(2)},
        {Value::number(-2.9), Kind::Int32, Value::integer(-2)},
        {Value::number(std::nan("")), Kind::Int64, Value::whole(Kind::Int64, 0)},
        {Value::number(1e30), Kind::Int64, Value::whole(Kind::Int64, INT64_MAX)},
        {Value::number(-1e30), Kind::Int64, Value::whole(Kind::Int64, INT64_MIN)},
        {Value::number(-9223372036854775808.0), Kind::Int64, Value::whole(Kind::Int64, INT64_MIN)},
        {Value::number(1e10), Kind::Int32, Value::integer(INT32_MAX)},
        {Value::number(HUGE_VAL), Kind::Int8, Value::whole(Kind::Int8, 127)},
        {Value::float32(-1.5f), Kind::Int16, Value::whole(Kind::Int16, -1)},
        {Value::integer(70000), Kind::Int16, Value::whole(Kind::Int16, 32767)},
        {Value::integer(12), Kind::Number, Value::number(12)},
        {Value::whole(Kind::Int64, 10001), Kind::Float32, Value::float32(10001)},
        {Value::number(1e300), Kind::Float32, Value::float32(std::numeric_limits<float>::max())},
        {Value::number(-1e300), Kind::Float32, Value::float32(-std::numeric_limits<float>::max())},
        {Value::float32(2.5f), Kind::Number, Value::number(2.5)},
        {Value::number(7.25), Kind::Number, Value::number(7.25)},
    };
    for (const auto& c : cases) {
        const Value v = c.from.converted_to(c.to);
        // Each result must carry the requested kind, and must also equal the expected value of
        // that kind.
        EXPECT_EQ(v.kind(), c.to);
        EXPECT_TRUE(v == c.expected) << kind_name(c.from.kind()) << " " << c.from.to_number() << " -> "
                                     << kind_name(c.to);
    }
    // NaN converted to Float32 stays NaN. This is checked with isnan because NaN never compares
    // equal, so a table row could not express it.
    EXPECT_TRUE(std::isnan(Value::number(std::nan("")).converted_to(Kind::Float32).as_real()));
}

}  // namespace
}  // namespace qinghe
