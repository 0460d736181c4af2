#pragma once
// What the fault tests share: a temporary folder, pieces run in a child process, the
// writers that are killed, the numbered records, and the raw state of a record file
// as SQLite sees it.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "numbered_records.h"
#include "temp_folder.h"

namespace qinghe::faults {

using TempFolder = qinghe::testing::TempFolder;
using qinghe::testing::ChildEnd;
using qinghe::testing::run_in_child;

// Schema, field list, header values and every column of every record with its storage
// class, read with the plain SQLite API. Call it only on a file without a hot journal.
std::vector<std::string> raw_dump(const std::string& path);
// The result of PRAGMA integrity_check.
std::string integrity_check(const std::string& path);
// Names of files beside the record file that SQLite leaves during a transaction
// (-journal, -wal, -shm) and that exist now, each with its size.
std::vector<std::string> leftover_files(const std::string& path);

// The first column of every row of one query, as numbers, read with the plain SQLite
// API from the file opened read-only.
std::vector<double> numbers_of(const std::string& path, const char* sql);

std::string file_bytes(const std::string& path);
bool write_file_bytes(const std::string& path, const std::string& bytes);

// The check-in and recharge files of a joint change, and the names in `folder` besides
// them (journals and super-journals a commit left).
inline constexpr const char* kJointFiles[] = {"打卡.edb", "充值.edb"};
std::vector<std::string> files_besides_joint_files(const std::filesystem::path& folder);

// Starts the program argv[0] with its standard output into a pipe, whose reading end
// is given in `reports`; -1 when it cannot be started.
pid_t start_reporting_program(const std::vector<std::string>& argv, int& reports);

void sleep_microseconds(long us);

// The numbers a killed writer leaves against those it acknowledged before: in order,
// each once, all acknowledged ones there, and at most one more (the record that was
// being acknowledged when the kill came).
::testing::AssertionResult keeps_acknowledged(const std::vector<int>& numbers, const std::vector<int>& acknowledged);

}  // namespace qinghe::faults
