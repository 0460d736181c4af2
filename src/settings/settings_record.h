#pragma once
// Writing the one settings record of 设置.edb. What is written takes effect at the
// next start; the running program keeps the settings it read at start-up.
#include "store/core/records.h"

namespace qinghe {

enum class SettingsSave { NoFile, NoRecord, WriteFailed, Saved };

// Overwrites all six fields of the first record. A file without a record is left
// as it is (NoRecord), which is told apart from a failed write.
SettingsSave save_settings_record(const SettingsRecord& record);

}  // namespace qinghe
