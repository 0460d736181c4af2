#include "shell/loaded_settings.h"

#include "store/record_store.h"
#include "ui/dialogs.h"

namespace qinghe {

void load_settings(LoadedSettings& settings, Dialogs& dialogs) {
    RecordStore store;
    if (!store.open_file("设置.edb")) {
        // The values read before stay: a file that disappears between two login
        // attempts must not switch the login off.
        dialogs.error(QStringLiteral("没有找到设置数据库！"));
        return;
    }
    // Each value is stored right after its own read; a field of the wrong kind ends
    // the process inside the read.
    settings.show_check_in = store.read_bool("打卡");
    settings.show_recharge = store.read_bool("充值");
    settings.show_student_register = store.read_bool("管理");
    settings.show_query = store.read_bool("查询");
    settings.login_required = store.read_bool("登陆");
    settings.password = QString::fromStdString(store.read_text("密码"));
    store.close_file();
}

}  // namespace qinghe
