#include "settings/settings_record.h"

#include "store/layouts.h"
#include "store/record_store.h"

namespace qinghe {

SettingsSave save_settings_record(const SettingsValues& values) {
    RecordStore store;
    if (!store.open_file(std::string(SettingsRecord.file_name))) return SettingsSave::NoFile;
    SettingsSave result = SettingsSave::NoRecord;
    if (store.record_count() > 0) {
        // Field order of 设置.edb: 打卡, 充值, 管理, 查询, 密码, 登陆.
        const bool written = store.modify_record({
            Value::boolean(values.show_check_in),
            Value::boolean(values.show_recharge),
            Value::boolean(values.show_student_register),
            Value::boolean(values.show_query),
            Value::text(values.password),
            Value::boolean(values.login_required),
        });
        result = written ? SettingsSave::Saved : SettingsSave::WriteFailed;
    }
    store.close_file();
    return result;
}

}  // namespace qinghe
