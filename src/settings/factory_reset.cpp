// The factory reset behind "恢复出厂设置": guarded by the super password, it empties
// the business data and ends the program so that it is started afresh.
#include "settings/factory_reset.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "settings/settings_window.h"
#include "store/record_store.h"
#include "ui/dialogs.h"
#include "ui/write_failure.h"

namespace qinghe {
namespace {

// Only a file that is not there at all is passed over silently.
bool record_file_absent(const std::string& name) {
    std::error_code error;
    const bool exists = std::filesystem::exists(complete_record_file_name(name), error);
    return !exists && !error;
}

// False when the file would not open or not be emptied; a refused write keeps its
// reason in `problem`.
bool empty_record_file(const std::string& name, std::string& problem) {
    RecordStore store;
    if (!store.open_file(name)) return false;
    const bool emptied = store.clear_records();
    if (!emptied) problem = RecordStore::last_write_problem();
    store.close_file();
    return emptied;
}

}  // namespace

bool empty_business_files(std::string* problem) {
    bool all_emptied = true;
    for (const char* name : {"打卡", "充值", "学科", "学生"}) {
        if (record_file_absent(name)) continue;
        std::string why;
        if (empty_record_file(name, why)) continue;
        // The first file that refused is the one the box names.
        if (problem != nullptr && problem->empty()) *problem = why;
        all_emptied = false;
    }
    return all_emptied;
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
