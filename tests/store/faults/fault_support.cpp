#include "fault_support.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>

namespace qinghe::faults {
namespace {

void append_rows(sqlite3* db, const char* sql, std::vector<std::string>& out) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        out.push_back(std::string("error: ") + sqlite3_errmsg(db));
        return;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const auto* text = sqlite3_column_text(st, c);
            row += std::to_string(sqlite3_column_type(st, c)) + ":" +
                   std::string(text ? reinterpret_cast<const char*>(text) : "") + "|";
        }
        out.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) out.push_back(std::string("error: ") + sqlite3_errmsg(db));
    sqlite3_finalize(st);
}

}  // namespace

std::vector<std::string> raw_dump(const std::string& path) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {"cannot open"};
    }
    append_rows(db, "PRAGMA application_id", rows);
    append_rows(db, "PRAGMA user_version", rows);
    append_rows(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY name", rows);
    append_rows(db, "SELECT * FROM fields ORDER BY pos", rows);
    append_rows(db, "SELECT * FROM records ORDER BY id", rows);
    sqlite3_close(db);
    return rows;
}

std::string integrity_check(const std::string& path) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        std::vector<std::string> rows;
        append_rows(db, "PRAGMA integrity_check", rows);
        result.clear();
        for (const auto& row : rows) result += row;
        if (result == "3:ok|") result = "ok";
    }
    sqlite3_close(db);
    return result;
}

std::vector<std::string> leftover_files(const std::string& path) {
    std::vector<std::string> found;
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (std::filesystem::exists(path + suffix))
            found.push_back(path + suffix + " (" + std::to_string(std::filesystem::file_size(path + suffix)) + " bytes)");
    return found;
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool write_file_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace qinghe::faults
