#pragma once
// The tables of a record file: `fields` (the field list) and `records` (one row per
// record: id, deleted mark, one column per field). Building them and checking them.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/core/layouts.h"
#include "store/core/stored_fields.h"
#include "store/sqlite/connection.h"

namespace qinghe {

// How long an operation waits for another process's lock before it fails.
inline constexpr int kBusyTimeoutMs = 5000;

// The SQL that creates both tables, fills the field list and creates the indexes.
std::string schema_sql(std::span<const FieldDef> fields,
                       std::span<const std::string_view> indexed_fields);

// Reads the field list and checks that `records` has exactly the matching columns.
// Inside a read transaction its reads share that transaction's lock. `schema` names
// an attached file ("main" is the file the connection was opened on).
bool read_field_list(sql::Database& db, std::vector<StoredField>& out, std::string_view schema = "main");

// Settings of a connection and one of its files (`schema`): a busy timeout, rollback
// journal deleted at commit, synchronous=EXTRA (the journal's deletion is synced too).
bool configure_record_connection(sql::Database& db, std::string_view schema = "main");

}  // namespace qinghe
