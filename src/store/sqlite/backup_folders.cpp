/*
 * Finds the dated backup folders of a data folder and the newest backup copy of a record file
 * among them. backup_folder_name zero-pads year, month and day, so day folder names sort by text
 * in the same order as by date. day_folders relies on that to sort newest first, and
 * newest_backup_of walks that list until a folder holds a regular file with the record's name.
 */
#include "store/sqlite/backup_folders.h"

#include <algorithm>
#include <cstdio>

namespace qinghe {
namespace fs = std::filesystem;
namespace {

// "YYYY-MM-DD" and nothing else: only such folders are ever removed.
bool is_day_folder_name(const std::string& name) {
    // Positions 4 and 7 must be dashes and the other eight must be digits, so "2024-3-01" fails on
    // its nine characters.
    if (name.size() != 10 || name[4] != '-' || name[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

}  // namespace

std::string backup_folder_name(DateTime day) {
    const CivilTime c = to_civil(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
    return text;
}

fs::path backups_of(const fs::path& data_folder) { return data_folder / std::string(kBackupFolderName); }

std::vector<fs::path> day_folders(const fs::path& backups) {
    std::vector<fs::path> days;
    std::error_code ec;
    // Errors end the walk without throwing, so a missing or unreadable backups folder gives an
    // empty list.
    for (fs::directory_iterator it(backups, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        // An entry whose type cannot be read is treated as not a directory and skipped.
        if (is_day_folder_name(it->path().filename().string()) && it->is_directory(type_ec)) days.push_back(it->path());
    }
    // Descending by name: "2024-03-02" comes before "2024-03-01".
    std::sort(days.begin(), days.end(), [](const fs::path& a, const fs::path& b) { return a.filename() > b.filename(); });
    return days;
}

std::optional<fs::path> newest_backup_of(const fs::path& record_file) {
    const fs::path file_name = record_file.filename();
    for (const fs::path& day : day_folders(backups_of(record_file.parent_path()))) {
        std::error_code ec;
        if (fs::is_regular_file(day / file_name, ec)) return day / file_name;
    }
    return std::nullopt;
}

}  // namespace qinghe
