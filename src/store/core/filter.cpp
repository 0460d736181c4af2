/*
 * Builds Condition values, one factory per operator, each setting only the members its op reads.
 * It also turns a date range into SQL over stored date-time text, with parameters made through the
 * caller's bind.
 */
#include "store/core/filter.h"

#include <utility>

#include "store/core/stored_text.h"
#include "store/core/text_forms.h"

namespace qinghe {

Condition Condition::number_equals(std::string field, double number) {
    Condition c;
    c.op = Op::NumberEquals;
    c.field = std::move(field);
    c.number = number;
    return c;
}

Condition Condition::text_contains(std::string field, std::string keyword) {
    Condition c;
    c.op = Op::TextContains;
    c.field = std::move(field);
    c.text = std::move(keyword);
    return c;
}

Condition Condition::text_equals(std::string field, std::string text) {
    Condition c;
    c.op = Op::TextEquals;
    c.field = std::move(field);
    c.text = std::move(text);
    return c;
}

Condition Condition::date_within(std::string field, DateTime first_day, DateTime last_day) {
    Condition c;
    c.op = Op::DateWithin;
    c.field = std::move(field);
    c.first_day = first_day;
    c.last_day = last_day;
    return c;
}

Condition Condition::shown_contains(std::string field, std::string keyword) {
    Condition c;
    c.op = Op::ShownContains;
    c.field = std::move(field);
    c.text = std::move(keyword);
    return c;
}

Condition Condition::any_of(std::vector<Condition> alternatives) {
    Condition c;
    c.op = Op::AnyOf;
    c.any = std::move(alternatives);
    return c;
}

// The stored text form sorts by time: the value's day must lie within [from, to].
std::string date_range_sql(const std::string& col, DateTime first_day, DateTime last_day,
                           const std::function<std::string(const std::string&)>& bind) {
    const DateTime first = clamp_datetime(first_day);
    DateTime from = date_part(first);
    // A first_day after midnight moves from to the next whole day: 2020-01-02 08:00 gives
    // 2020-01-03. Day 32 of a month carries into the next month, because make_datetime is linear
    // in the day.
    if (from < first) {
        const CivilTime c = to_civil(from);
        from = make_datetime(c.year, c.month, c.day + 1);
    }
    const DateTime to = date_part(last_day);
    const CivilTime t = to_civil(to);
    // The upper bound is the last second of last_day's day, so every time that day passes.
    const std::string last = bind(stored_datetime_text(make_datetime(t.year, t.month, t.day, 23, 59, 59)));
    // A range from the earliest day leaves nothing too early, not even a date-time
    // another tool stored before 0100-01-01 (it reads as 0100-01-01).
    std::string sql = from <= datetime_min()
                          ? "(" + col + " <= " + last + ")"
                          : "(" + col + " BETWEEN " + bind(stored_datetime_text(from)) + " AND " + last + ")";
    // An absent value reads as the empty date-time.
    const DateTime empty = date_part(datetime_empty());
    // NULL rows count only when the range includes 1899-12-30.
    if (from <= empty && empty <= to) sql = "(" + sql + " OR " + col + " IS NULL)";
    return sql;
}

}  // namespace qinghe
