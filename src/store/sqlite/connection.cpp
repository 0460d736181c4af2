/*
 * Wraps a SQLite connection and its prepared statements so that each owns its handle and frees it
 * on destruction or move-assignment, and a move leaves its source empty. Database opens with
 * extended result codes, runs statement text through sqlite3_exec and reports transaction state.
 * Statement prepares exactly one statement on a Database, then binds, steps and reads columns.
 * prepare rejects text that holds anything but comments after its first statement, which
 * only_comments checks. Failures come back as false or Step::Error.
 */
#include "store/sqlite/connection.h"

#include <utility>

namespace qinghe::sql {

Database::~Database() { close(); }

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

bool Database::open(const std::string& path, int flags) {
    // Any connection already held is closed first, so a failed open leaves the object closed.
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // Even a failed open may hand back a handle that must be closed.
        sqlite3_close(db);
        return false;
    }
    // Extended codes report, for example, SQLITE_IOERR_READ instead of SQLITE_IOERR;
    // failure_reasons masks them with 0xff to get the primary code.
    sqlite3_extended_result_codes(db, 1);
    db_ = db;
    return true;
}

void Database::close() {
    if (db_ == nullptr) return;
    // close_v2 still releases everything once stray statements are finalized, so a
    // missed finalize cannot leak the file handle.
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool Database::set_busy_timeout(int milliseconds) {
    return db_ != nullptr && sqlite3_busy_timeout(db_, milliseconds) == SQLITE_OK;
}

bool Database::execute(const char* sql) {
    return db_ != nullptr && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Database::execute(const char* sql, std::string& last_value) {
    struct Result {
        bool any = false;
        std::string value;
    } result;
    // Called once for each row of each statement, and each call overwrites value, so the last row
    // wins. No columns or a NULL first column gives an empty text.
    const auto keep_row = [](void* r, int columns, char** values, char**) {
        auto* res = static_cast<Result*>(r);
        res->any = true;
        res->value = columns > 0 && values[0] != nullptr ? values[0] : "";
        return 0;
    };
    // SQL that returns no row leaves any false, so an UPDATE on its own reports false even when it
    // succeeded.
    if (db_ == nullptr || sqlite3_exec(db_, sql, keep_row, &result, nullptr) != SQLITE_OK || !result.any)
        return false;
    last_value = std::move(result.value);
    return true;
}

// Autocommit is off exactly while a BEGIN is open and not yet committed or rolled back.
bool Database::in_transaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

int64_t Database::changes() const { return db_ ? sqlite3_changes64(db_) : 0; }

int64_t Database::last_insert_id() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

namespace {

// True when the text holds no statement: nothing but spaces, comments and semicolons.
bool only_comments(const Database& db, std::string_view text) {
    // Prepares one statement at a time from the remaining text. Whitespace or a comment prepares
    // to a null statement, with tail pointing past it.
    while (!text.empty()) {
        sqlite3_stmt* next = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db.handle(), text.data(), static_cast<int>(text.size()), &next, &tail) != SQLITE_OK)
            return false;
        if (next != nullptr) {
            sqlite3_finalize(next);
            return false;
        }
        // A tail that does not advance would loop forever, so the walk ends there.
        if (tail == nullptr || tail == text.data()) break;
        text.remove_prefix(static_cast<size_t>(tail - text.data()));
    }
    return true;
}

}  // namespace

Statement::~Statement() { finalize(); }

Statement::Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        finalize();
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

bool Statement::prepare(const Database& db, std::string_view sql) {
    finalize();
    if (!db.is_open()) return false;
    const char* tail = nullptr;
    // PERSISTENT tells SQLite the statement will be reused many times.
    const int rc = sqlite3_prepare_v3(db.handle(), sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt_, &tail);
    // An empty text prepares to no statement; a second statement after the first
    // would otherwise be dropped without a word.
    const size_t used = tail != nullptr ? static_cast<size_t>(tail - sql.data()) : sql.size();
    // For example, "SELECT 1; -- done" passes, while "SELECT 1; SELECT 2" fails because its rest
    // prepares to a statement.
    if (rc != SQLITE_OK || stmt_ == nullptr || !only_comments(db, sql.substr(used))) {
        finalize();
        return false;
    }
    return true;
}

void Statement::finalize() {
    if (stmt_ == nullptr) return;
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
}

void Statement::reset() {
    if (stmt_ != nullptr) sqlite3_reset(stmt_);
}

bool Statement::bind_null(int index) { return sqlite3_bind_null(stmt_, index) == SQLITE_OK; }

bool Statement::bind_int64(int index, int64_t value) {
    return sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
}

bool Statement::bind_double(int index, double value) {
    return sqlite3_bind_double(stmt_, index, value) == SQLITE_OK;
}

bool Statement::bind_text(int index, std::string_view value) {
    // An empty view may carry a null pointer, which SQLite would bind as NULL.
    const char* data = value.data() != nullptr ? value.data() : "";
    return sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) ==
           SQLITE_OK;
}

Statement::Step Statement::step() {
    if (stmt_ == nullptr) return Step::Error;
    // SQLITE_BUSY, constraint failures and every other code besides ROW and DONE map to Error.
    switch (sqlite3_step(stmt_)) {
        case SQLITE_ROW: return Step::Row;
        case SQLITE_DONE: return Step::Done;
        default:
            // A failed run must be reset before the statement is used again.
            sqlite3_reset(stmt_);
            return Step::Error;
    }
}

std::string_view Statement::column_text(int col) const {
    // The pointer must be fetched before the length (SQLite's documented order).
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string_view(p, static_cast<size_t>(n)) : std::string_view();
}

std::string_view value_text(sqlite3_value* v) {
    // A blob's bytes are taken as they are; any other value is converted to text first. The length
    // is read after that conversion, so it matches the converted form, and a NULL gives an empty
    // view.
    const void* p = sqlite3_value_type(v) == SQLITE_BLOB ? sqlite3_value_blob(v) : sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}

std::string quote_identifier(std::string_view name) {
    // Inner quotes are doubled, so a"b becomes "a""b" and the name cannot close the quotes early.
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace qinghe::sql
