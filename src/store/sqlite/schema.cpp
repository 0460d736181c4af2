#include "store/sqlite/schema.h"

#include "store/sqlite/record_file.h"
#include "store/sqlite/stored_values.h"

namespace qinghe {

std::string schema_sql(std::span<const FieldDef> fields,
                       std::span<const std::string_view> indexed_fields) {
    std::string sql =
        "PRAGMA application_id=" + std::to_string(kRecordFileApplicationId) +
        ";PRAGMA user_version=" + std::to_string(kRecordFileFormatVersion) +
        ";CREATE TABLE fields(pos INTEGER PRIMARY KEY, name TEXT NOT NULL, kind TEXT NOT NULL)"
        ";CREATE TABLE records(id INTEGER PRIMARY KEY, deleted INTEGER NOT NULL DEFAULT 0";
    for (const FieldDef& f : fields) {
        sql += ", " + sql::quote_identifier(f.name) + " ";
        sql += column_affinity(f.kind);
    }
    sql += ");";
    // Field names and kind names are identifiers and fixed words; as string literals
    // they need only their single quotes doubled.
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string literal = "'";
        for (char c : fields[i].name) literal += c == '\'' ? std::string("''") : std::string(1, c);
        literal += "'";
        sql += "INSERT INTO fields(pos, name, kind) VALUES(" + std::to_string(i + 1) + ", " +
               literal + ", '" + std::string(kind_name(fields[i].kind)) + "');";
    }
    for (std::string_view name : indexed_fields) {
        sql += "CREATE INDEX " + sql::quote_identifier("records_" + std::string(name)) +
               " ON records(" + sql::quote_identifier(name) + ");";
    }
    return sql;
}

bool read_field_list(sql::Database& db, std::vector<StoredField>& out, std::string_view schema) {
    out.clear();
    const std::string prefix = sql::quote_identifier(schema) + ".";
    sql::Statement fields;
    if (!fields.prepare(db, "SELECT pos, name, kind FROM " + prefix + "fields ORDER BY pos")) return false;
    for (;;) {
        const auto step = fields.step();
        if (step == sql::Statement::Step::Done) break;
        if (step == sql::Statement::Step::Error) return false;
        Kind kind;
        if (fields.column_int64(0) != static_cast<int64_t>(out.size()) + 1 ||
            fields.column_type(1) != SQLITE_TEXT || fields.column_type(2) != SQLITE_TEXT ||
            !kind_from_name(fields.column_text(2), kind))
            return false;
        out.push_back({std::string(fields.column_text(1)), kind});
    }

    // Every field list entry must have its column, in the same order, with its
    // kind's affinity, after the id and the deleted mark. The plain pragma reads only
    // the loaded schema, unlike the pragma_table_info() table (a virtual table), and
    // inside the caller's read transaction it takes no lock of its own either.
    sql::Statement columns;
    if (!columns.prepare(db, "PRAGMA " + prefix + "table_info(records)")) return false;
    size_t col = 0;
    for (;; ++col) {
        const auto step = columns.step();
        if (step == sql::Statement::Step::Done) break;
        if (step == sql::Statement::Step::Error || col >= out.size() + 2) return false;
        // cid, name, type, notnull, dflt_value, pk
        const std::string_view name = columns.column_text(1);
        const std::string_view type = columns.column_text(2);
        const bool is_key = columns.column_int64(5) != 0;
        bool ok;
        if (col == 0) {
            ok = name == "id" && same_name_ignoring_case(type, "INTEGER") && is_key;
        } else if (col == 1) {
            ok = name == "deleted" && !is_key;
        } else {
            const StoredField& f = out[col - 2];
            ok = name == f.name && same_name_ignoring_case(type, column_affinity(f.kind)) && !is_key;
        }
        if (!ok) return false;
    }
    return col == out.size() + 2;
}

bool configure_record_connection(sql::Database& db, std::string_view schema) {
    if (!db.set_busy_timeout(kBusyTimeoutMs)) return false;
    // Both in one call; the journal mode reports the mode it ended up in (last row).
    const std::string prefix = "PRAGMA " + sql::quote_identifier(schema) + ".";
    const std::string sql = prefix + "synchronous=EXTRA;" + prefix + "journal_mode=DELETE";
    std::string mode;
    return db.execute(sql.c_str(), mode) && mode == "delete";
}

}  // namespace qinghe
