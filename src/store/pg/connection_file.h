#pragma once
// The connection file: a data folder holding it keeps its records on a PostgreSQL
// server instead of in the five SQLite files. It holds a libpq connection string
// ("host=... dbname=... user=..."), on one or more lines; lines starting with "#"
// are comments. A password in it makes the file secret: it must then be readable
// by its owner only, or it is refused.
#include <optional>
#include <string>
#include <string_view>

#include "store/pg/connection.h"

namespace qinghe {

inline constexpr std::string_view kConnectionFileName = "数据库连接.conf";

// A record file's table on the server of its data folder.
struct PgTableName {
    std::string folder;  // the data folder, every link resolved
    std::string table;   // the file's name without ".edb": "学生"
};

// The table a record file name (completed with ".edb") stands for, when its folder
// holds a connection file; nullopt for a folder of SQLite files.
std::optional<PgTableName> server_table_for(const std::string& completed_name);

// Whether the data folder keeps its records on a server (holds a connection file):
// the windows then use the server's transactions for a check-in and a new student.
bool folder_uses_server(const std::string& folder);

// Reads the folder's connection file; false with the reason when it cannot be read,
// holds no connection string, or holds a password and others may read it. What a file
// unchanged for this many seconds says is remembered until stat() sees it change.
inline constexpr long kConnectionFileSettledSeconds = 2;
bool read_connection_file(const std::string& folder, std::string& conninfo, std::string& problem);

// A ready connection to the server the folder's connection file names, borrowed from
// the kept ones; nothing, with the reason, when the file or the server fails.
std::optional<pg::Borrowed> borrow_folder_connection(const std::string& folder, std::string& problem);

// The connection string a new connection file gets: for a server reached over TCP
// without an sslmode of its own, sslmode=verify-full, so that a desk talks only to the
// server whose certificate the school's CA signed. A socket folder, or a string that
// names an sslmode, is kept as it is.
std::string with_verified_server(const std::string& conninfo);

// The connection string of the desks when `role` is their login and the string names
// the role that set the school up: the same server and settings with user=role, and
// without that role's password (the desks' own goes into their ~/.pgpass). Given in
// keyword=value form, also when `conninfo` is a URI; `conninfo` itself when it cannot
// be read.
std::string with_desk_role(const std::string& conninfo, const std::string& role);

// Writes a connection file (owner-only permissions), refusing to overwrite one.
bool write_connection_file(const std::string& folder, const std::string& conninfo, std::string& problem);

}  // namespace qinghe
