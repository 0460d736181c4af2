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
#include "ui/dialogs.h"
#include "ui/write_failure.h"

namespace qinghe {
bool empty_business_files(std::string* problem) {
    // The four files and the reset's ledger entry in one transaction: all emptied, or
    // none.
    const JointResult reset = reset_business_data(current_datetime());
    if (reset == JointRun::Committed) return true;
    if (problem != nullptr)
        *problem = reset == JointRun::Missing ? missing_file_message(*reset.missing) : reset.problem;
    return false;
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
    std::string problem;
    if (!empty_business_files(&problem)) {
        // Some data is still there: say so and keep running, showing what is left.
        dialogs.error(with_write_problem("恢复出厂设置失败！", problem));
        reload_subject_catalogue();
        return;
    }
    dialogs.information(QString::fromUtf8("已恢复出厂设置，请重启本程序！"));
    context().windows.close_main_window();
}

}  // namespace qinghe
