#include "ui/loaded_settings.h"

#include "store/record_store.h"
#include "store/core/records.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"

namespace qinghe {

void load_settings(LoadedSettings& settings, Dialogs& dialogs) {
    RecordStore store;
    if (!store.open_file(std::string(kSettingsLayout.file_name))) {
        // The values read before stay: a file that disappears between two login
        // attempts must not switch the login off.
        show_missing_file(dialogs, kSettingsLayout);
        return;
    }
    // A field of the wrong kind ends the process inside the read. A file without a
    // record reads as the empty values: every switch off, no password.
    const SettingsRecord record = SettingsRecord::read(store);
    store.close_file();
    settings.show_check_in = record.打卡;
    settings.show_recharge = record.充值;
    settings.show_student_register = record.管理;
    settings.show_query = record.查询;
    settings.login_required = record.登陆;
    settings.password = QString::fromStdString(record.密码);
}

}  // namespace qinghe
