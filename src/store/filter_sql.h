#pragma once
// A Filter turned into an SQL condition over the `records` table that selects exactly
// the records the record-by-record test would accept.
#include <functional>
#include <string>
#include <vector>

#include "store/record_schema.h"
#include "store/record_store.h"
#include "store/sqlite.h"

namespace qinghe {

struct FilterSql {
    struct Param {
        bool is_text = false;
        double real = 0;
        std::string text;
    };
    // " AND (...)" per condition; empty for an empty filter.
    std::string where;
    // Bound in order from parameter number `first_param` on.
    std::vector<Param> params;
};

// The condition's field must exist and be of the kind its test reads (a number for
// NumberEquals, a text for the text tests, a date-time for DateWithin); otherwise
// this is the same fatal error as the record-by-record read.
FilterSql filter_sql(const Filter& filter, const std::vector<StoredField>& fields, int first_param);

bool bind_filter_params(sql::Statement& st, const FilterSql& q, int first_param);

// The condition first_day <= date_part(value) <= date_part(last_day) on a column of
// date-times stored in their text form (or as timestamps, which sort the same), an
// absent value counting as the empty date-time. `bind` makes a parameter of a stored
// date-time text and gives its place in the SQL; this is the rule on both stores.
std::string date_range_sql(const std::string& col, DateTime first_day, DateTime last_day,
                           const std::function<std::string(const std::string&)>& bind);

// SQL functions the filter conditions use; registered once per connection.
bool register_filter_functions(sql::Database& db);
// Whether the filter's SQL calls the functions above.
bool filter_needs_functions(const Filter& filter);

}  // namespace qinghe
