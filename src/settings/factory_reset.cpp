// The factory reset behind "恢复出厂设置": guarded by the super password, it empties
// the business data and ends the program so that it is started afresh.
#include "settings/factory_reset.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "settings/settings_window.h"
#include "store/core/text_forms.h"
#include "store/core/records.h"
#include "store/ledger_changes.h"
#include "ui/clock.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"
#include "ui/write_failure.h"

namespace qinghe {
JointResult empty_business_files(DateTime at) {
    // The four files and the reset's ledger entry in one transaction: all emptied, or
    // none.
    return reset_business_data(at);
}

void SettingsWindow::factory_reset_clicked() {
    Dialogs& dialogs = context().dialogs;
    InputRequest request;
    request.title = QString::fromUtf8("您即将恢复出厂设置") + QString(6, QChar(0x00B7));
    request.prompt = QString::fromUtf8("请输入超级密码，超级密码不是设置密码！");
    request.initial_text = QString::fromUtf8("数据清空不可恢复，请谨慎！");
    const std::optional<QString> answer = dialogs.input(request);
    if (!answer) return;
    if (answer->toStdString() != kSuperPassword) {
        dialogs.warning(QString::fromUtf8("密码错误，求你别试了！"));
        return;
    }
    const JointResult reset = empty_business_files(context().clock.now());
    if (reset != JointRun::Committed) {
        // Nothing was emptied: say so, and why, and keep running.
        if (reset == JointRun::Missing) {
            dialogs.error(QString::fromUtf8("恢复出厂设置失败！"));
            show_missing_file(dialogs, *reset.missing);
        } else {
            dialogs.error(with_write_problem("恢复出厂设置失败！", reset.problem));
        }
        reload_subject_catalogue();
        return;
    }
    dialogs.information(QString::fromUtf8("已恢复出厂设置，请重启本程序！"));
    context().windows.close_main_window();
}

}  // namespace qinghe
