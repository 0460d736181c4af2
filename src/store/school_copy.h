#pragma once
// A school's five record files on a PostgreSQL server: creating them there, and
// copying them between a data folder of SQLite files and the server, keeping every
// record's id, mark and values exactly.
#include <cstdint>
#include <string>
#include <vector>

#include "store/core/value.h"

namespace qinghe {

struct CopiedFile {
    std::string file;  // "学生.edb"
    int64_t records = 0;
};

// What an init or a copy to a server that already holds a school is told.
inline constexpr const char* kSchoolAlreadyOnServer = "服务器上已有青禾班务通的数据，未做任何改动";

// Creates the program's schema with the five record tables on a database that does
// not have it yet, the settings table holding `first_settings` when given; all or
// nothing. The role of the connection string owns the tables; with a `desk_role`,
// that role may read and write the records but not change or drop a table
// (pg::grant_desk_role).
bool create_school_on_server(const std::string& conninfo, std::string& error,
                             const std::vector<Value>& first_settings = {}, const std::string& desk_role = {});

// Copies the five record files of the folder into a database without the schema,
// creating it as create_school_on_server does; all or nothing.
bool copy_school_to_server(const std::string& folder, const std::string& conninfo,
                           std::vector<CopiedFile>& copied, std::string& error, const std::string& desk_role = {});

// Writes the five tables of the server as new record files into the folder (none of
// them may exist), reading each table a batch of rows at a time, so that a school of
// any size is copied in little memory; on failure removes what it created.
bool copy_school_from_server(const std::string& conninfo, const std::string& folder,
                             std::vector<CopiedFile>& copied, std::string& error);

}  // namespace qinghe
