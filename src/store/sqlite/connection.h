#pragma once
// A small RAII wrapper over the SQLite C API: one database connection and its
// prepared statements. Failures are boolean results; nothing throws.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qinghe::sql {

class Database {
public:
    Database() = default;
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file with the given SQLITE_OPEN_* flags; false (and closed) on failure.
    bool open(const std::string& path, int flags);
    // Closes the connection; statements prepared on it must be finalized first.
    void close();
    bool is_open() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    bool set_busy_timeout(int milliseconds);

    // Runs SQL that returns no rows we need (several statements allowed).
    bool execute(const char* sql);
    // Runs SQL like execute and gives back, as text, the first column of the last row
    // any of its statements returned (e.g. what "PRAGMA journal_mode=DELETE" reports);
    // false also when no statement returned a row.
    bool execute(const char* sql, std::string& last_value);

    bool in_transaction() const;
    int64_t changes() const;
    int64_t last_insert_id() const;

private:
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    enum class Step { Row, Done, Error };

    Statement() = default;
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Prepares one statement (kept for repeated use); false on a syntax or schema error,
    // on an empty text and on a text with a second statement after the first.
    bool prepare(const Database& db, std::string_view sql);
    void finalize();
    bool is_prepared() const { return stmt_ != nullptr; }

    // Ends the current run and releases what it holds (locks included); the bindings stay.
    void reset();

    // Parameters are numbered from 1. Texts are copied by SQLite.
    bool bind_null(int index);
    bool bind_int64(int index, int64_t value);
    bool bind_double(int index, double value);
    bool bind_text(int index, std::string_view value);

    Step step();

    // Columns are numbered from 0 and valid while the statement stands on a row.
    int column_type(int col) const { return sqlite3_column_type(stmt_, col); }
    int64_t column_int64(int col) const { return sqlite3_column_int64(stmt_, col); }
    double column_double(int col) const { return sqlite3_column_double(stmt_, col); }
    // The bytes of a text or blob column; valid until the next step or reset.
    std::string_view column_text(int col) const;
    // The column as one value (fewer calls than the column_* accessors when a
    // column's type and contents are both needed); valid until the next step or reset.
    sqlite3_value* column_value(int col) const { return sqlite3_column_value(stmt_, col); }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The bytes of a text or blob value.
std::string_view value_text(sqlite3_value* v);

// An SQL identifier in double quotes, with inner quotes doubled.
std::string quote_identifier(std::string_view name);

}  // namespace qinghe::sql
