#pragma once
// What the record store tests share: a temporary working folder per test, the bytes
// of a file, and plain SQLite access to a file behind the store's back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "store/core/value.h"
#include "temp_folder.h"

namespace qinghe {

// Readable values in failure messages.
inline void PrintTo(const Value& v, std::ostream* os) {
    *os << kind_name(v.kind()) << " ";
    switch (v.kind()) {
        case Kind::Text: *os << '"' << v.as_text() << '"'; break;
        case Kind::Float32:
        case Kind::Number: *os << v.as_real(); break;
        case Kind::DateTime: {
            const CivilTime c = to_civil(v.as_datetime());
            *os << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":"
                << c.second;
            break;
        }
        default: *os << v.as_whole();
    }
}

}  // namespace qinghe

namespace qinghe::testing_support {

// Each test runs in a fresh, empty working folder that is removed afterwards. It is in
// memory when there can be: the syncs of durable commits then cost nothing.
class RecordFolderTest : public ::testing::Test {
protected:
    RecordFolderTest() { folder_.enter(); }

    // Names of every file in the folder, to see that nothing was created or left.
    std::vector<std::string> folder_listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder_.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    qinghe::testing::TempFolder folder_{qinghe::testing::TempFolder::Where::Memory};
};

inline std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs SQL on a file with plain SQLite (as another tool would); true on success.
inline bool raw_sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
              SQLITE_OK;
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// First column of every row of a query, as text ("NULL" for NULL).
inline std::vector<std::string> raw_query(const std::string& path, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            rows.push_back(t ? t : "NULL");
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

}  // namespace qinghe::testing_support
