#pragma once
// What the fault tests share: a temporary folder, the numbered records, and the raw
// state of a record file as SQLite sees it.
#include <filesystem>
#include <string>
#include <vector>

#include "numbered_records.h"
#include "temp_folder.h"

namespace qinghe::faults {

using TempFolder = qinghe::testing::TempFolder;

// Schema, field list, header values and every column of every record with its storage
// class, read with the plain SQLite API. Call it only on a file without a hot journal.
std::vector<std::string> raw_dump(const std::string& path);
// The result of PRAGMA integrity_check.
std::string integrity_check(const std::string& path);
// Names of files beside the record file that SQLite leaves during a transaction
// (-journal, -wal, -shm) and that exist now, each with its size.
std::vector<std::string> leftover_files(const std::string& path);

std::string file_bytes(const std::string& path);
bool write_file_bytes(const std::string& path, const std::string& bytes);

}  // namespace qinghe::faults
