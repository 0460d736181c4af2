#pragma once
// What the fault tests share: a temporary folder, the numbered records, and the raw
// state of a record file as SQLite sees it.
#include <filesystem>
#include <string>
#include <vector>

#include "numbered_records.h"

namespace qinghe::faults {

class TempFolder {
public:
    // On disk, or in memory (tmpfs, when there is one): for tests whose point is not
    // what reaches the disk, and whose thousands of durable commits would otherwise
    // spend most of their time in fsync.
    enum class Where { Disk, Memory };
    explicit TempFolder(Where where = Where::Disk);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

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
