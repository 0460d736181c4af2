/*
 * Opens 設置.edb, overwrites its record with the given settings if the file holds one, closes it,
 * and reports which of the four outcomes happened.
 */
#include "settings/settings_record.h"

#include "store/record_store.h"
#include "store/core/records.h"

namespace qinghe {

SettingsSave save_settings_record(const SettingsRecord& record) {
    RecordStore store;
    if (!store.open_file(std::string(kSettingsLayout.file_name))) return SettingsSave::NoFile;
    SettingsSave result = SettingsSave::NoRecord;
    if (store.record_count() > 0) {
        std::vector<std::optional<Value>> values;
        // Every field gets a value and none is left empty, so the whole record is replaced.
        for (Value& v : record.values()) values.emplace_back(std::move(v));
        result = store.modify_record(values) ? SettingsSave::Saved : SettingsSave::WriteFailed;
    }
    store.close_file();
    return result;
}

}  // namespace qinghe
