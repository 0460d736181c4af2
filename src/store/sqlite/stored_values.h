#pragma once
// How values sit in a record file's columns: the storage class of each kind, the
// stored date-time form, and reading a column back into a Value.
#include <string>
#include <string_view>

#include "store/sqlite/connection.h"
#include "store/core/stored_text.h"
#include "store/core/value.h"

namespace qinghe {

// Declared column type, which gives the column its affinity: INTEGER, REAL or TEXT.
std::string_view column_affinity(Kind k);

// Binds a value that already has the field's kind.
bool bind_value(sql::Statement& st, int index, const Value& v);

// The column as a value of the field's kind. NULL gives the kind's empty value; a
// storage class the kind does not allow gives the kind of what is stored (Text,
// Number or Int64), so that the caller's kind check fails on it.
// `cell` may be null: the cursor is at the end, which reads as the empty value.
Value stored_value(sqlite3_value* cell, Kind field_kind);

// The display text of a column read as a field of `field_kind` (null `cell`: the end).
std::string display_text(sqlite3_value* cell, Kind field_kind);

}  // namespace qinghe
