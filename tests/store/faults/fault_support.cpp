/*
 * Reads a record file's state straight through the SQLite C API, without RecordStore, so a test
 * can compare schema, header values and rows before and after a fault. It also copies files as raw
 * bytes, lists the journal files left beside a record file, spawns a program whose standard output
 * comes back through a pipe, and checks the record numbers a killed writer left. append_rows is
 * the one formatter that raw_dump and integrity_check build on. Each SQLite reader opens its own
 * read-only connection and closes it before returning, so the calls need no order between them.
 */
#include "fault_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qinghe::faults {
namespace {

// Each row becomes one string of "class:text|" per column, where class is SQLite's storage-class
// code, so a number stored as 5 and a text '5' give different strings: INTEGER 5 and TEXT "a" give
// "1:5|3:a|". A failed prepare or step is appended as an "error: " row instead of stopping the
// caller, so a dump still shows where reading broke off.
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
            // SQL NULL yields a null pointer here; it becomes empty text, and the class code 5
            // still tells it apart from an empty string.
            const auto* text = sqlite3_column_text(st, c);
            row += std::to_string(sqlite3_column_type(st, c)) + ":" +
                   std::string(text ? reinterpret_cast<const char*>(text) : "") + "|";
        }
        out.push_back(std::move(row));
    }
    // The loop also ends on an error code, and only SQLITE_DONE means every row was read.
    if (rc != SQLITE_DONE) out.push_back(std::string("error: ") + sqlite3_errmsg(db));
    sqlite3_finalize(st);
}

}  // namespace

// The five queries always run in this order and each is sorted, so two dumps of the same content
// compare line by line whatever the physical row order. A file that does not open gives the single
// row "cannot open".
std::vector<std::string> raw_dump(const std::string& path) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails, and closing it releases that
        // handle; closing a null handle does nothing.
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
        // A sound file answers with one text row "ok", which append_rows formats as "3:ok|". Only
        // that exact result is shortened to "ok"; any other report keeps its formatted rows joined
        // together.
        if (result == "3:ok|") result = "ok";
    }
    // This close sits outside the if, so a handle returned by a failed open is released as well.
    sqlite3_close(db);
    return result;
}

// Each entry carries its size, so a failure message shows whether a leftover journal is empty or
// holds pages.
std::vector<std::string> leftover_files(const std::string& path) {
    std::vector<std::string> found;
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (std::filesystem::exists(path + suffix))
            found.push_back(path + suffix + " (" + std::to_string(std::filesystem::file_size(path + suffix)) + " bytes)");
    return found;
}

// The whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream state after the write tells whether it succeeded. trunc drops any earlier content.
bool write_file_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A failed open or prepare gives an empty result, the same as a query without rows. Finalizing or
// closing a null handle is harmless.
std::vector<double> numbers_of(const std::string& path, const char* sql) {
    std::vector<double> numbers;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) numbers.push_back(sqlite3_column_double(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return numbers;
}

// Every other entry in the folder counts, subfolders included. The order is whatever
// directory_iterator yields.
std::vector<std::string> files_besides_joint_files(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != kJointFiles[0] && name != kJointFiles[1]) names.push_back(name);
    }
    return names;
}

// The pipe is close-on-exec, so the child keeps no copy of either end after exec. adddup2 gives
// the child a standard output without that flag. reports is set to the read end even when the
// spawn fails, and pid stays -1 then.
pid_t start_reporting_program(const std::vector<std::string>& argv, int& reports) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn takes args[0] as a path and does not search PATH. The argument pointers point
    // into argv's strings, which outlive the call.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets a reader of `reports` see end of file once the child
    // exits. Otherwise a read would wait forever.
    close(fds[1]);
    reports = fds[0];
    return pid;
}

void sleep_microseconds(long us) {
    // The delay is split into seconds and nanoseconds: 1500000 µs gives {1, 500000000}. An
    // interrupted sleep returns early and is not resumed.
    timespec ts{us / 1000000, (us % 1000000) * 1000};
    nanosleep(&ts, nullptr);
}

::testing::AssertionResult keeps_acknowledged(const std::vector<int>& numbers, const std::vector<int>& acknowledged) {
    // std::includes below needs both ranges sorted. Only `numbers` is checked here; `acknowledged`
    // is taken as ascending. Example: {1,2,3,4} against acknowledged {1,2,3} passes, {1,3,4} loses
    // 2, and {1,2,3,4,5} has two unacknowledged records.
    if (!std::is_sorted(numbers.begin(), numbers.end())) return ::testing::AssertionFailure() << "records out of order";
    // Once the numbers are sorted, any duplicate sits next to its twin.
    if (std::adjacent_find(numbers.begin(), numbers.end()) != numbers.end())
        return ::testing::AssertionFailure() << "a record twice";
    if (!std::includes(numbers.begin(), numbers.end(), acknowledged.begin(), acknowledged.end()))
        return ::testing::AssertionFailure() << "an acknowledged record is lost";
    if (numbers.size() > acknowledged.size() + 1)
        return ::testing::AssertionFailure() << numbers.size() << " records, " << acknowledged.size()
                                             << " acknowledged: more than one unacknowledged";
    return ::testing::AssertionSuccess();
}

}  // namespace qinghe::faults
