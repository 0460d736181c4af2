#pragma once
// The connection through which one open record file is read and written: a pooled
// SQLite connection (its own database only in memory) with the file attached under
// the schema name "rec". Opening a connection sets up all of SQLite's built-in
// extensions and closing it tears them down again, which costs more than the rest
// of a short read; a connection kept in the pool spares every open that work. The
// file itself is detached, and so closed, when the FileConnection goes: no file
// stays open, and a pooled connection holds nothing of any file.
#include <string>

#include "store/sqlite/connection.h"

namespace qinghe {

// The schema name of the attached file, as SQL names its tables ("rec.records").
inline constexpr const char* kRecordSchema = "rec";

class FileConnection {
public:
    FileConnection() = default;
    // Ends whatever transaction is still on, detaches the file and gives the
    // connection back. Every statement prepared on it must be finalized before.
    ~FileConnection();
    FileConnection(const FileConnection&) = delete;
    FileConnection& operator=(const FileConnection&) = delete;

    // Takes a connection and attaches the file. On failure SQLite's error code and
    // message stay readable on db() until the next call on it (db() is not open
    // when not even a connection could be made).
    bool attach(const std::string& path);

    sql::Database& db() { return db_; }
    const sql::Database& db() const { return db_; }
    // The filter functions live on the connection, so they outlast the file.
    bool& has_filter_functions() { return has_filter_functions_; }

private:
    sql::Database db_;
    bool attached_ = false;
    bool has_filter_functions_ = false;
};

}  // namespace qinghe
