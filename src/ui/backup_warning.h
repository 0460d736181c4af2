#pragma once
// Turns on the daily backup of the data folder's record files for this process: the
// first change of each day (by `clock`) first copies the five files into 备份/<day>/;
// when that fails, a warning box says so once and the change goes on.
#include <filesystem>

namespace qinghe {

class Clock;
class Dialogs;

void start_daily_backup(const std::filesystem::path& data_folder, const Clock& clock, Dialogs& dialogs);

}  // namespace qinghe
