#pragma once
// The conditions of a filtered search. Each backend turns a filter into its own query
// (SQL for a record file, SQL for a server's table), and every one of them selects
// exactly the records the record-by-record test accepts.
#include <functional>
#include <string>
#include <vector>

#include "store/core/datetime.h"

namespace qinghe {

// One condition of a filtered search; a record matches a filter when it meets all
// of its conditions. Each gives exactly the result of the record-by-record test.
struct Condition {
    enum class Op { NumberEquals, TextContains, TextEquals, DateWithin, ShownContains, AnyOf };
    Op op = Op::TextEquals;
    std::string field;
    double number = 0;      // NumberEquals: equal within 1e-7
    // TextContains: find_text(value, text) != -1; TextEquals: same bytes;
    // ShownContains: find_text(the value's display text, text) != -1, on a field of any kind
    std::string text;
    DateTime first_day{};   // DateWithin: first_day <= date_part(value) <= date_part(last_day)
    DateTime last_day{};
    std::vector<Condition> any;  // AnyOf: at least one of these

    bool operator==(const Condition&) const = default;

    static Condition number_equals(std::string field, double number);
    static Condition text_contains(std::string field, std::string keyword);
    static Condition text_equals(std::string field, std::string text);
    static Condition date_within(std::string field, DateTime first_day, DateTime last_day);
    static Condition shown_contains(std::string field, std::string keyword);
    static Condition any_of(std::vector<Condition> alternatives);
};
using Filter = std::vector<Condition>;

// The condition first_day <= date_part(value) <= date_part(last_day) on a column of
// date-times stored in their text form (or as timestamps, which sort the same), an
// absent value counting as the empty date-time. `bind` makes a parameter of a stored
// date-time text and gives its place in the SQL; this is the rule on both stores.
std::string date_range_sql(const std::string& col, DateTime first_day, DateTime last_day,
                           const std::function<std::string(const std::string&)>& bind);

}  // namespace qinghe
