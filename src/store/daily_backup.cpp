#include "store/daily_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include "store/core/layouts.h"
#include "store/desk_preferences.h"
#include "store/sqlite/backup_folders.h"
#include "store/sqlite/before_write.h"
#include "store/sqlite/record_header.h"
#include "store/sqlite/schema.h"
#include "store/core/text_forms.h"

namespace qinghe {
namespace fs = std::filesystem;
namespace {

// One record file copied page by page under a read lock, as SQLite's online backup
// does; the copy is created owner-only like the record files themselves.
bool copy_record_file(const fs::path& from, const fs::path& to, std::string& why) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = "无法创建备份文件";
        return false;
    }
    ::close(fd);
    sqlite3* source = nullptr;
    sqlite3* copy = nullptr;
    bool ok = sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_open_v2(to.c_str(), &copy, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(source, kBusyTimeoutMs);
        sqlite3_busy_timeout(copy, kBusyTimeoutMs);
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
        ok = backup != nullptr;
        if (ok) {
            const int step = sqlite3_backup_step(backup, -1);
            ok = sqlite3_backup_finish(backup) == SQLITE_OK && step == SQLITE_DONE;
        }
    }
    if (!ok) why = sqlite3_errmsg(copy != nullptr ? copy : source);
    // The backup copies pages as they are, damaged ones too: a copy that fails the
    // check is no backup, and the user hears of the damage now rather than later.
    if (ok) {
        std::string verdict;
        const auto first_row = [](void* out, int, char** values, char**) {
            if (static_cast<std::string*>(out)->empty() && values[0] != nullptr) *static_cast<std::string*>(out) = values[0];
            return 0;
        };
        if (sqlite3_exec(copy, "PRAGMA quick_check", first_row, &verdict, nullptr) != SQLITE_OK) verdict = sqlite3_errmsg(copy);
        if (verdict != "ok") {
            ok = false;
            why = "文件已损坏，没有备份（SQLite：" + verdict + "）";
        }
    }
    sqlite3_close(source);
    sqlite3_close(copy);
    // A copy that did not finish must not pass for a backup of the file.
    if (!ok) {
        ::unlink(to.c_str());
        ::unlink((to.string() + "-journal").c_str());
    }
    return ok;
}

bool write_note(const fs::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

BackupOutcome back_up_record_files(const fs::path& data_folder, DateTime day, int keep,
                                   const ReportedMissing& reported_missing) {
    BackupOutcome out;
    const fs::path backups = backups_of(data_folder);
    const std::string name = backup_folder_name(day);
    const fs::path partial = backups / ("." + name + ".partial");
    std::error_code ec;
    fs::create_directory(backups, ec);
    if (ec || !fs::is_directory(backups)) {
        out.problem = "无法建立备份文件夹 " + backups.string();
        return out;
    }
    fs::remove_all(partial, ec);
    if (!fs::create_directory(partial, ec)) {
        out.problem = "无法建立备份文件夹 " + partial.string();
        return out;
    }
    ::chmod(partial.c_str(), 0700);

    int copied = 0;
    std::string problems;
    std::string left_out;  // the note's lines
    for (const RecordLayout* layout : all_layouts()) {
        const std::string file(layout->file_name);
        const fs::path from = data_folder / file;
        std::string why;
        if (!fs::exists(from, ec)) {
            // A second box about the same missing file would tell nothing new.
            if (reported_missing && reported_missing(file)) {
                left_out += file + "：文件不存在，没有备份\n";
                continue;
            }
            why = "文件不存在";
        } else if (check_record_file_header(from.string()) != HeaderCheck::RecordFile) why = "不是完好的记录文件";
        else if (copy_record_file(from, partial / file, why)) ++copied;
        if (!why.empty()) problems += (problems.empty() ? "" : "；") + file + "：" + why;
    }
    // The desk's own settings go with the records: a machine set up again from a
    // backup should warn at the same limit and print the same school's name. It is
    // no record file (no header to check, nothing to lock), and one that was never
    // saved is no problem: its defaults need no copy.
    const fs::path preferences = data_folder / kDeskPreferencesFile;
    if (fs::exists(preferences, ec)) {
        fs::copy_file(preferences, partial / kDeskPreferencesFile, ec);
        if (ec) problems += (problems.empty() ? "" : "；") + std::string(kDeskPreferencesFile) + "：无法复制";
    }
    if (!left_out.empty() && !write_note(partial / std::string(kLeftOutNoteName), left_out))
        problems += (problems.empty() ? "" : "；") + std::string("无法写入 ") + std::string(kLeftOutNoteName);
    const fs::path done = backups / name;
    if (copied > 0) {
        sync_folder(partial);
        fs::rename(partial, done, ec);
        if (ec) problems += (problems.empty() ? "" : "；") + std::string("无法完成备份文件夹 ") + done.string();
        else out.folder = done;
        sync_folder(backups);
    }
    fs::remove_all(partial, ec);

    // The oldest days go; never anything not named as a day.
    const std::vector<fs::path> days = day_folders(backups);
    for (size_t i = static_cast<size_t>(std::max(keep, 1)); i < days.size(); ++i) fs::remove_all(days[i], ec);

    out.ok = problems.empty();
    out.problem = problems;
    return out;
}

namespace {

struct Installed {
    DailyBackup backup;
    std::optional<DateTime> last_day;  // the day whose first write has been seen
};
std::optional<Installed> installed;

// The first change of each day backs up the data folder.
void back_up_once_a_day() {
    if (!installed || !installed->backup.now) return;
    const DateTime today = date_part(installed->backup.now());
    if (installed->last_day == today) return;
    // Tried once a day, whatever the outcome: a failing backup warns once and must not
    // slow down every write after it.
    installed->last_day = today;
    const fs::path& folder = installed->backup.data_folder;
    std::error_code ec;
    if (fs::is_directory(backups_of(folder) / backup_folder_name(today), ec)) return;
    const BackupOutcome outcome = back_up_record_files(folder, today, kBackupsKept, installed->backup.reported_missing);
    if (!outcome.ok && installed->backup.failed) installed->backup.failed(outcome.problem);
}

}  // namespace

void install_daily_backup(DailyBackup backup) {
    installed = Installed{std::move(backup), std::nullopt};
    set_before_record_write(back_up_once_a_day);
}

void remove_daily_backup() {
    set_before_record_write(nullptr);
    installed.reset();
}

}  // namespace qinghe
