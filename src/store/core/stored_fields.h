#pragma once
// The field list a record file or a server's table keeps, and finding a field in it.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/core/layouts.h"

namespace qinghe {

struct StoredField {
    std::string name;
    Kind kind;
};

// ASCII letters compared without regard to case, as SQLite compares identifiers.
bool same_name_ignoring_case(std::string_view a, std::string_view b);

// Field names must be non-empty, free of NUL, unique (ignoring ASCII case) and
// must not take the names of the id and deleted columns; indexed fields must exist.
bool valid_field_list(std::span<const FieldDef> fields,
                      std::span<const std::string_view> indexed_fields);

// Position of the named field: exact match first, then ignoring ASCII case; -1 when none.
int field_index(const std::vector<StoredField>& fields, std::string_view name);

// The field columns a scan selects after the id when the reads ask for the fields at
// `wanted` (every field when it is empty, or with `every`): for each field its column
// in the result (1, 2, ... in field order; -1 when left out), and the list of them as
// the select names them (", "学号", "姓名"").
struct ScanColumns {
    std::vector<int> column_of;
    std::string list;
};
ScanColumns scan_columns(const std::vector<StoredField>& fields, const std::vector<int>& wanted, bool every = false);

// An SQL identifier in double quotes, with inner quotes doubled: the same on SQLite
// and PostgreSQL.
std::string quote_sql_identifier(std::string_view name);

}  // namespace qinghe
