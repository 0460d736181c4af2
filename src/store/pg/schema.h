#pragma once
// The program's schema on a PostgreSQL server: one table per record file, the field
// list of every table, and the schema's version, checked on every connect.
//
//   qinghe.schema_version(application_id, version)   one row: 1363690801, 1
//   qinghe.fields(file, pos, name, kind)            as a record file's field list
//   qinghe."学生"(id bigint PRIMARY KEY, deleted boolean, "学号" integer, ...)
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/core/layouts.h"
#include "store/core/stored_fields.h"

namespace qinghe::pg {

class Connection;

inline constexpr std::string_view kSchema = "qinghe";

// The column type of a kind: boolean, smallint, integer, bigint, real, double
// precision, text, timestamp(0) without time zone.
std::string_view column_type(Kind k);

// `qinghe."name"`
std::string table_identifier(std::string_view table);

// The id of a new row of `table`, as an SQL expression: the next from the table's id
// sequence, which hands each desk its own without waiting for anybody's commit (an id
// whose row is rolled back stays unused). Rows written with ids of their own (a school
// copied in, an import) leave the sequence behind the last id: the first new row then
// takes the next after the last and moves the sequence up to it. A table from before
// the sequences has the next after the last, and a desk that meets another on it
// tries again.
std::string next_id_sql(std::string_view table);

// A statement that makes the next id of an emptied table 1 again, as in an emptied
// record file.
std::string restart_ids_sql(std::string_view table);

// `qinghe."打卡_id_seq"`: the sequence of a table's new ids.
std::string id_sequence_identifier(std::string_view table);

// Whether every table has its id sequence; with `add`, adds the missing ones (a
// school's tables made before there were sequences), which only the tables' owner
// may do. False when the server did not answer or refused.
bool has_id_sequences(Connection& conn, bool& all_there);
bool add_missing_id_sequences(Connection& conn);

// True when the schema exists with this program's application id and version;
// otherwise says why ("没有青禾班务通的数据", "数据版本为 2，本程序只认 1").
bool schema_is_current(Connection& conn, std::string& why);

// The lock that keeps the schema as a desk found it. Every desk's session holds it
// shared from its connect to its end, so the version checked at the connect holds for
// every transaction after it without another look; whatever changes the schema (an
// upgrade) takes it exclusively, and so only while no desk is connected.
inline constexpr int64_t kSchemaLockKey = 0x71696e67686531;  // "qinghe1"

// Takes the lock shared for the session; false (with why) while an upgrade holds it.
bool hold_schema_shared(Connection& conn, std::string& why);

// Takes the lock exclusively for the session, without waiting; false while desks are
// connected, with why naming how many.
bool lock_schema_for_change(Connection& conn, std::string& why);

// True when the database has no schema of this name yet.
bool schema_absent(Connection& conn, bool& absent);

// Creates the schema and its version table (not the record tables), in the
// connection's running transaction.
bool create_schema(Connection& conn);

// Creates one record table with its field list and indexes, in the running transaction.
bool create_record_table(Connection& conn, std::string_view table, std::span<const FieldDef> fields,
                         std::span<const std::string_view> indexed_fields = {});

// Lets `role` read and write the records of every table in the schema (and of those
// the running role adds later) but not change, empty or drop a table, nor add one;
// the schema's own tables (version, field lists) it may only read. In the running
// transaction. False with the reason in words when there is no such role, it is the
// running role itself, or it could do anything anyway (a superuser).
bool grant_desk_role(Connection& conn, std::string_view role, std::string& why);

// The field list of a record table, checked against the table's columns; false when
// there is no such record table or it does not match its list.
bool read_table_fields(Connection& conn, std::string_view table, std::vector<StoredField>& out);

}  // namespace qinghe::pg
