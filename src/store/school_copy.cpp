/*
 * Creates the program's schema and record tables on a PostgreSQL server, and copies a data folder
 * of SQLite record files to the server or back. Copying to the server first reads every file's own
 * field list, then checks on the server that the schema is absent, and builds everything in one
 * transaction: create_schema, one table per layout filled by COPY, ANALYZE, an optional grant,
 * then COMMIT or ROLLBACK through commit_or_roll_back. Copying from the server first refuses any
 * existing target file, then reads every table in one read-only snapshot through a server cursor
 * and removes the files it made if any step fails.
 */
#include "store/school_copy.h"

#include <filesystem>

#include "store/core/layouts.h"
#include "store/pg/connection.h"
#include "store/pg/record_table.h"
#include "store/pg/schema.h"
#include "store/sqlite/record_file.h"
#include "store/sqlite/schema.h"
#include "store/sqlite/connection.h"
#include "store/sqlite/stored_values.h"

namespace qinghe {
namespace {

// Drops the last four characters, for example "学生.edb" gives "学生".
std::string table_of(const RecordLayout& layout) {
    std::string name(layout.file_name);
    return name.substr(0, name.size() - 4);  // without ".edb"
}

std::string path_in(const std::string& folder, const RecordLayout& layout) {
    return folder + "/" + std::string(layout.file_name);
}

// A connection for creating the schema: the version is not there to check yet.
std::unique_ptr<pg::Connection> connect_for_setup(const std::string& conninfo, std::string& error) {
    auto conn = std::make_unique<pg::Connection>(conninfo);
    // The schema is not created yet, so the connection skips its version check.
    conn->check_version = false;
    bool absent = false;
    // A whole school is copied in one statement per table: no desk's time limit.
    if (!conn->ready() || !conn->run("SET statement_timeout = 0") || !pg::schema_absent(*conn, absent)) {
        error = conn->problem();
        return nullptr;
    }
    // An existing schema ends setup before anything is written, with the fixed message.
    if (!absent) {
        error = kSchoolAlreadyOnServer;
        return nullptr;
    }
    return conn;
}

// Another init or copy that created the schema a moment earlier wins the race: the
// loser is told so in words, not with the server's duplicate-key text.
std::string setup_problem(const pg::Connection& conn) {
    const std::string& state = conn.sqlstate();
    if (state == "23505" || state == "42P06" || state == "42P07") return kSchoolAlreadyOnServer;
    return conn.problem();
}

bool commit_or_roll_back(pg::Connection& conn, bool ok, std::string& error) {
    // A failed earlier step keeps its own error message; only when none was set is the
    // connection's reason, or the fixed message for a lost race, used.
    if (ok && conn.run("COMMIT")) return true;
    if (error.empty()) error = setup_problem(conn);
    // The rollback is sent only while the connection still reports an open transaction.
    if (conn.in_transaction()) conn.run("ROLLBACK");
    return false;
}

// Copies one record file's rows into its (new, empty) table with COPY.
bool copy_file_rows(const std::string& path, pg::Connection& conn, const std::string& table,
                    const std::vector<StoredField>& fields, int64_t& count, std::string& error) {
    sql::Database db;
    sql::Statement st;
    // id and deleted come first, then the file's fields; pg_cols lists the same names in the same
    // order, so each COPY line's columns line up with the table's.
    std::string cols = "id, deleted";
    for (const StoredField& f : fields) cols += ", " + sql::quote_identifier(f.name);
    // The busy timeout makes a lock held by a desk wait up to kBusyTimeoutMs instead of failing at
    // once.
    if (!db.open(path, SQLITE_OPEN_READONLY) || !db.set_busy_timeout(kBusyTimeoutMs) ||
        !st.prepare(db, "SELECT " + cols + " FROM records ORDER BY id")) {
        error = "无法读取 " + path;
        return false;
    }
    std::string pg_cols = "id, deleted";
    for (const StoredField& f : fields) pg_cols += ", " + pg::quote_identifier(f.name);
    PGconn* raw = conn.raw();
    pg::Result start(PQexec(raw, ("COPY " + pg::table_identifier(table) + "(" + pg_cols + ") FROM STDIN").c_str()));
    // Rows may be sent only after the server has entered the copy-in state.
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) {
        error = "服务器拒绝了复制：" + std::string(PQerrorMessage(raw));
        return false;
    }
    std::string buffer;
    count = 0;
    bool ok = true;
    sql::Statement::Step step;
    // Rows are copied in id order; a kind error or a failed send ends the loop early.
    while (ok && (step = st.step()) == sql::Statement::Step::Row) {
        // Each row is one line of COPY text format: tab-separated columns, deleted as t or f, and
        // a newline at the end.
        buffer += std::to_string(st.column_int64(0));
        buffer += st.column_int64(1) != 0 ? "\tt" : "\tf";
        for (size_t i = 0; i < fields.size(); ++i) {
            buffer += '\t';
            sqlite3_value* cell = st.column_value(static_cast<int>(i) + 2);
            if (sqlite3_value_type(cell) == SQLITE_NULL) {
                pg::append_copy_field(buffer, std::nullopt);
                continue;
            }
            // A stored cell that cannot be read as the field's kind aborts the whole copy, naming
            // the file, the record's id and the field.
            const Value v = stored_value(cell, fields[i].kind);
            if (v.kind() != fields[i].kind) {
                error = path + " 中 id 为 " + std::to_string(st.column_int64(0)) + " 的记录的字段 " + fields[i].name +
                        " 不是 " + std::string(kind_name(fields[i].kind)) + " 类型的值，无法复制";
                ok = false;
                break;
            }
            pg::append_copy_field(buffer, pg::param_of(v));
        }
        buffer += '\n';
        ++count;
        // Data goes to the server once the buffer passes 1 << 20 = 1,048,576 bytes, so memory
        // stays bounded for a table of any size.
        if (buffer.size() > (1 << 20)) {
            ok = ok && PQputCopyData(raw, buffer.data(), static_cast<int>(buffer.size())) == 1;
            buffer.clear();
        }
    }
    // An Error step is a failed read, not the end of the rows.
    if (ok && step == sql::Statement::Step::Error) {
        error = "无法读取 " + path;
        ok = false;
    }
    if (ok && !buffer.empty()) ok = PQputCopyData(raw, buffer.data(), static_cast<int>(buffer.size())) == 1;
    // With an error message the server aborts the COPY, so no partial table is kept and the
    // transaction later rolls back.
    if (PQputCopyEnd(raw, ok ? nullptr : "复制中止") != 1) ok = false;
    pg::Result end(PQgetResult(raw));
    const bool copied = end && PQresultStatus(end.get()) == PGRES_COMMAND_OK;
    while (PGresult* more = PQgetResult(raw)) PQclear(more);
    // The server's reason is used only when no error of this side was already set.
    if (ok && !copied) error = "服务器拒绝了 " + path + " 的记录：" + PQerrorMessage(raw);
    return ok && copied;
}

// The table's first record (id 1), as the store appends one.
bool insert_first_record(pg::Connection& conn, const RecordLayout& layout, const std::vector<Value>& values) {
    // A list of the wrong length fails without its own message; commit_or_roll_back then supplies
    // the connection's reason.
    if (values.size() != layout.fields.size()) return false;
    // The record gets id 1 and is not deleted; each value is bound as a cast parameter, for
    // example the second value becomes "$2::" plus its column type.
    std::string cols = "id, deleted", marks = "1, false";
    std::vector<pg::Param> params;
    for (size_t i = 0; i < values.size(); ++i) {
        cols += ", " + pg::quote_identifier(layout.fields[i].name);
        marks += ", $" + std::to_string(i + 1) + "::" + std::string(pg::column_type(layout.fields[i].kind));
        params.push_back(pg::param_of(values[i]));
    }
    return conn.run("INSERT INTO " + pg::table_identifier(table_of(layout)) + "(" + cols + ") VALUES (" + marks + ")",
                    params);
}

// Rows fetched from the server at a time: a few megabytes, whatever the table's size.
constexpr int kCopyBatch = 10000;

// Writes a server table's rows into its new record file, reading them through a
// cursor a batch at a time; the next batch is on its way while this one is written.
// The file is closed again before this returns, also on failure.
bool copy_table_rows(pg::Connection& conn, const std::string& table, const std::vector<StoredField>& fields,
                     const std::string& path, int64_t& count, std::string& error) {
    // deleted is selected last, after the fields, so it sits in result column fields.size() + 1;
    // with three fields: id 0, fields 1 to 3, deleted 4.
    std::string select = "SELECT id";
    // In SQLite, ?1 is the id, ?2 the deleted mark and the fields start at ?3.
    std::string cols = "id, deleted", marks = "?1, ?2";
    for (size_t i = 0; i < fields.size(); ++i) {
        select += ", " + pg::quote_identifier(fields[i].name);
        cols += ", " + sql::quote_identifier(fields[i].name);
        marks += ", ?" + std::to_string(i + 3);
    }
    sql::Database db;
    sql::Statement insert;
    // One immediate write transaction holds the whole file's rows, committed only after the last
    // batch.
    if (!db.open(path, SQLITE_OPEN_READWRITE) || !db.execute("BEGIN IMMEDIATE") ||
        !insert.prepare(db, "INSERT INTO records(" + cols + ") VALUES(" + marks + ")")) {
        error = "无法写入 " + path;
        return false;
    }
    // The cursor lives in the caller's open transaction and is closed before the next table
    // declares the same name.
    if (!conn.run("DECLARE qinghe_copy NO SCROLL CURSOR FOR " + select + ", deleted FROM " +
                  pg::table_identifier(table) + " ORDER BY id")) {
        error = conn.problem();
        return false;
    }
    const std::string fetch = "FETCH FORWARD " + std::to_string(kCopyBatch) + " FROM qinghe_copy";
    const int deleted_col = static_cast<int>(fields.size()) + 1;
    count = 0;
    // A batch of exactly kCopyBatch rows may have more behind it, so the next fetch is sent before
    // this one is written; a shorter batch ends the loop. Example: 25,000 rows arrive as 10,000,
    // 10,000 and 5,000; exactly 20,000 needs a third fetch that returns 0.
    for (uint64_t ticket = conn.send_ahead(fetch);;) {
        pg::Result rows = conn.take_ahead(ticket);
        if (!rows) {
            error = conn.problem().empty() ? "无法读取服务器上的 " + table + " 表" : conn.problem();
            return false;
        }
        const int n = PQntuples(rows.get());
        if (n == kCopyBatch) ticket = conn.send_ahead(fetch);
        for (int r = 0; r < n; ++r) {
            insert.reset();
            // The server sends text: the id is parsed as a decimal integer, and a deleted mark
            // starting with 't' becomes 1.
            bool ok = insert.bind_int64(1, std::strtoll(PQgetvalue(rows.get(), r, 0), nullptr, 10)) &&
                      insert.bind_int64(2, PQgetvalue(rows.get(), r, deleted_col)[0] == 't' ? 1 : 0);
            for (size_t i = 0; ok && i < fields.size(); ++i) {
                const int col = static_cast<int>(i) + 1;
                const int index = static_cast<int>(i) + 3;
                // Result column i + 1 of field i goes to SQLite parameter i + 3; a server NULL
                // stays NULL.
                ok = PQgetisnull(rows.get(), r, col)
                         ? insert.bind_null(index)
                         : bind_value(insert, index, pg::value_of(PQgetvalue(rows.get(), r, col), false, fields[i].kind));
            }
            if (!ok || insert.step() != sql::Statement::Step::Done) {
                error = "无法写入 " + path;
                return false;
            }
        }
        count += n;
        if (n < kCopyBatch) break;
    }
    insert.finalize();
    if (!conn.run("CLOSE qinghe_copy") || !db.execute("COMMIT")) {
        error = conn.problem().empty() ? "无法写入 " + path : conn.problem();
        return false;
    }
    return true;
}

}  // namespace

// An empty first_settings leaves the settings table empty, and an empty desk_role grants nothing.
bool create_school_on_server(const std::string& conninfo, std::string& error,
                             const std::vector<Value>& first_settings, const std::string& desk_role) {
    std::unique_ptr<pg::Connection> conn = connect_for_setup(conninfo, error);
    if (!conn) return false;
    bool ok = conn->run("BEGIN") && pg::create_schema(*conn);
    for (const RecordLayout* layout : all_layouts())
        ok = ok && pg::create_record_table(*conn, table_of(*layout), layout->fields, layout->indexed_fields);
    if (ok && !first_settings.empty()) ok = insert_first_record(*conn, kSettingsLayout, first_settings);
    if (ok && !desk_role.empty()) ok = pg::grant_desk_role(*conn, desk_role, error);
    return commit_or_roll_back(*conn, ok, error);
}

bool copy_school_to_server(const std::string& folder, const std::string& conninfo,
                           std::vector<CopiedFile>& copied, std::string& error, const std::string& desk_role) {
    // copied is cleared on entry and again on failure, so it lists files only after a successful
    // commit.
    copied.clear();
    // Every file is read as it is, with its own field list (a file may keep 学号 at
    // another numeric width than the layout).
    std::vector<std::vector<StoredField>> lists;
    // A school from before the ledger, not started since, has none: it gets an empty one.
    bool without_ledger = false;
    // All field lists are read before connecting, so an unreadable file fails with nothing done on
    // the server.
    for (const RecordLayout* layout : all_layouts()) {
        const std::string path = path_in(folder, *layout);
        sql::Database db;
        std::vector<StoredField> fields;
        std::error_code absent;
        // Only the ledger may be missing; a missing one gets the layout's own fields and no rows.
        // symlink_status counts a dangling link as present.
        if (layout == &kLedgerLayout &&
            std::filesystem::symlink_status(path, absent).type() == std::filesystem::file_type::not_found) {
            without_ledger = true;
            for (const FieldDef& f : layout->fields) fields.push_back({std::string(f.name), f.kind});
            lists.push_back(std::move(fields));
            continue;
        }
        if (!looks_like_record_file(path) || !db.open(path, SQLITE_OPEN_READONLY) || !read_field_list(db, fields)) {
            error = "无法读取记录文件 " + path;
            return false;
        }
        lists.push_back(std::move(fields));
    }
    std::unique_ptr<pg::Connection> conn = connect_for_setup(conninfo, error);
    if (!conn) return false;
    bool ok = conn->run("BEGIN") && pg::create_schema(*conn);
    size_t n = 0;
    for (const RecordLayout* layout : all_layouts()) {
        // lists was filled in the same all_layouts order, so n picks each layout's own list.
        const std::vector<StoredField>& fields = lists[n++];
        std::vector<FieldDef> defs;
        for (const StoredField& f : fields) defs.push_back({f.name, f.kind});
        CopiedFile c{std::string(layout->file_name), 0};
        // Once ok is false, later tables are neither created nor copied; their entries keep 0
        // records.
        ok = ok && pg::create_record_table(*conn, table_of(*layout), defs, layout->indexed_fields) &&
             ((layout == &kLedgerLayout && without_ledger) ||
              copy_file_rows(path_in(folder, *layout), *conn, table_of(*layout), fields, c.records, error));
        copied.push_back(c);
    }
    // The planner's statistics, so that the first searches use the indexes.
    if (ok) {
        // The statistics are gathered inside the same transaction, before the commit.
        for (const RecordLayout* layout : all_layouts())
            ok = ok && conn->run("ANALYZE " + pg::table_identifier(table_of(*layout)));
    }
    if (ok && !desk_role.empty()) ok = pg::grant_desk_role(*conn, desk_role, error);
    if (!commit_or_roll_back(*conn, ok, error)) {
        copied.clear();
        return false;
    }
    return true;
}

bool copy_school_from_server(const std::string& conninfo, const std::string& folder,
                             std::vector<CopiedFile>& copied, std::string& error) {
    copied.clear();
    std::error_code made;
    // The folder is created if needed; its error code is not checked, so a folder that cannot be
    // made fails later at create_record_file.
    std::filesystem::create_directories(folder, made);
    for (const RecordLayout* layout : all_layouts()) {
        std::error_code ec;
        // Any existing entry at a target path, even a dangling link, stops the copy before the
        // server is contacted.
        if (std::filesystem::symlink_status(path_in(folder, *layout), ec).type() !=
            std::filesystem::file_type::not_found) {
            error = "已存在：" + path_in(folder, *layout) + "，不覆盖已有的数据文件";
            return false;
        }
    }
    pg::Connection conn(conninfo);
    if (!conn.ready() || !conn.run("SET statement_timeout = 0")) {
        error = conn.problem();
        return false;
    }
    std::vector<std::string> created;
    // Each failure after this point removes every file made so far, clears copied and returns
    // false with the reason.
    const auto fail = [&](const std::string& why) {
        for (const std::string& p : created) remove_record_file(p);
        copied.clear();
        error = why;
        return false;
    };
    // One snapshot of the whole school: other desks may be at work.
    if (!conn.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")) return fail(conn.problem());
    for (const RecordLayout* layout : all_layouts()) {
        const std::string table = table_of(*layout);
        const std::string path = path_in(folder, *layout);
        std::vector<StoredField> fields;
        // Each file is made with the server table's own field list, not the layout's.
        if (!pg::read_table_fields(conn, table, fields)) return fail("服务器上没有 " + table + " 表：" + conn.problem());
        std::vector<FieldDef> defs;
        for (const StoredField& f : fields) defs.push_back({f.name, f.kind});
        if (!create_record_file(path, defs, layout->indexed_fields)) return fail("无法创建 " + path);
        // The path is recorded before its rows are copied, so a failed copy also removes this
        // file.
        created.push_back(path);

        int64_t n = 0;
        std::string why;
        if (!copy_table_rows(conn, table, fields, path, n, why)) return fail(why);
        copied.push_back({std::string(layout->file_name), n});
    }
    // The transaction only read, so its result is not checked.
    conn.run("COMMIT");
    return true;
}

}  // namespace qinghe
