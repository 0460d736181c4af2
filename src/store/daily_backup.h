#pragma once
// Daily backups of the five record files: before the first write of a day the whole
// data folder's record files are copied (with SQLite's online backup, so a copy is
// always a consistent record file) into 备份/YYYY-MM-DD/ inside the data folder, and
// only the newest kBackupsKept such folders are kept.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "store/core/datetime.h"
#include "store/sqlite/backup_folders.h"

namespace qinghe {

inline constexpr int kBackupsKept = 30;

struct BackupOutcome {
    bool ok = false;
    std::filesystem::path folder;  // the day's folder, when one was made
    std::string problem;           // what went wrong, in words, when not ok
};

// Copies the record files of `data_folder` into 备份/<day>/ and drops the oldest day
// folders beyond `keep`. A file that is missing or cannot be copied is left out and
// named in the problem; the others are still copied. The day's folder appears only
// complete (it is filled under another name first). Never changes a record file.
BackupOutcome back_up_record_files(const std::filesystem::path& data_folder, DateTime day,
                                   int keep = kBackupsKept);

// Once a backup is installed, the first change of a record file each day (by the
// given clock) backs up the data folder, unless that day's folder exists already (an
// earlier run of the same day); a backup that fails calls `failed` with the problem,
// once, and the write goes on.
struct DailyBackup {
    std::filesystem::path data_folder;
    std::function<DateTime()> now;
    std::function<void(const std::string& problem)> failed;
};
void install_daily_backup(DailyBackup backup);
void remove_daily_backup();

}  // namespace qinghe
