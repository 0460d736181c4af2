#pragma once
// A Filter turned into an SQL condition over the `records` table that selects exactly
// the records the record-by-record test would accept.
#include <functional>
#include <string>
#include <vector>

#include "store/sqlite/schema.h"
#include "store/core/filter.h"
#include "store/sqlite/connection.h"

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

// SQL functions the filter conditions use; registered once per connection.
bool register_filter_functions(sql::Database& db);
// Whether the filter's SQL calls the functions above.
bool filter_needs_functions(const Filter& filter);

}  // namespace qinghe
