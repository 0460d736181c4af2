#pragma once
// The text forms values are stored and shown in, the same on every store.
#include <string>
#include <string_view>

#include "store/core/value.h"

namespace qinghe {

// "YYYY-MM-DD HH:MM:SS" with a four-digit year, limited to 0100-01-01 00:00:00 ..
// 9999-12-31 23:59:59 so that every stored form has the same width and sorts by time.
std::string stored_datetime_text(DateTime t);
// Strict reading of that form (exactly 19 characters, a real calendar date).
bool parse_stored_datetime(std::string_view text, DateTime& out);

// The text a value shows as in a list: numbers in their number_to_text forms, a
// date-time as datetime_to_text writes it, a boolean as "真" or "假".
std::string display_text(const Value& v);

}  // namespace qinghe
