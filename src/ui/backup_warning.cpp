/*
 * Hands install_daily_backup the data folder, a clock reading and two callbacks: one shows a
 * warning with the problem and the backup folder's path, the other asks reported_missing about a
 * file.
 */
#include "ui/backup_warning.h"

#include "store/daily_backup.h"
#include "ui/clock.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"

namespace qinghe {

void start_daily_backup(const std::filesystem::path& data_folder, const Clock& clock, Dialogs& dialogs) {
    const std::filesystem::path backups = data_folder / std::string(kBackupFolderName);
    install_daily_backup(DailyBackup{
        data_folder,
        [&clock] { return clock.now(); },
        [&dialogs, backups](const std::string& problem) {
            // Shown before the change is written; the change itself goes on.
            dialogs.warning(QString::fromStdString("今天的自动备份没有完成：" + problem + "\n这次的修改照常保存。备份在 " +
                                                   backups.string()));
        },
        [](const std::string& file_name) { return reported_missing(file_name); }});
}

}  // namespace qinghe
