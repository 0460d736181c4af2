#pragma once
// Where the daily backups of a data folder's record files lie: 备份/YYYY-MM-DD/ inside
// the data folder, one folder a day.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/core/datetime.h"

namespace qinghe {

inline constexpr std::string_view kBackupFolderName = "备份";

// "2024-03-01": the name of a day's backup folder.
std::string backup_folder_name(DateTime day);

// The 备份 folder of a data folder.
std::filesystem::path backups_of(const std::filesystem::path& data_folder);

// The day folders of a 备份 folder, newest first; nothing else in it counts.
std::vector<std::filesystem::path> day_folders(const std::filesystem::path& backups);

// The newest backup copy of a record file ("…/备份/2024-03-01/学科.edb"), looked for in
// the 备份 folder beside the file; nothing when there is none.
std::optional<std::filesystem::path> newest_backup_of(const std::filesystem::path& record_file);

}  // namespace qinghe
