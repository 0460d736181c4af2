#pragma once
// The tables of a record file: `fields` (the field list) and `records` (one row per
// record: id, deleted mark, one column per field). Building them and checking them.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/layouts.h"
#include "store/sqlite.h"

namespace qinghe {

// How long an operation waits for another process's lock before it fails.
inline constexpr int kBusyTimeoutMs = 5000;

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

// The SQL that creates both tables, fills the field list and creates the indexes.
std::string schema_sql(std::span<const FieldDef> fields,
                       std::span<const std::string_view> indexed_fields);

// Reads the field list and checks that `records` has exactly the matching columns.
// Inside a read transaction its reads share that transaction's lock. `schema` names
// an attached file ("main" is the file the connection was opened on).
bool read_field_list(sql::Database& db, std::vector<StoredField>& out, std::string_view schema = "main");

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

// Settings of a connection and one of its files (`schema`): a busy timeout, rollback
// journal deleted at commit, synchronous=EXTRA (the journal's deletion is synced too).
bool configure_record_connection(sql::Database& db, std::string_view schema = "main");

}  // namespace qinghe
