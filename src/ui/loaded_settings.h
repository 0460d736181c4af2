#pragma once
// The settings read once at start-up from 设置.edb and used until the process ends.
#include <QString>

namespace qinghe {

class Dialogs;

struct LoadedSettings {
    bool show_check_in = false;
    bool show_recharge = false;
    bool show_student_register = false;
    bool show_query = false;
    bool login_required = false;
    QString password;
};

// Reads the first record of 设置.edb into `settings`, field by field with the kind
// checks; a file that cannot be opened shows "没有找到设置数据库！" and keeps the values.
void load_settings(LoadedSettings& settings, Dialogs& dialogs);

}  // namespace qinghe
