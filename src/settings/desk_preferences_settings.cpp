// This desk's own settings in SettingsWindow: the low-hours limit and the school's
// name. They live in the data folder's own file, not in 设置.edb, and count from the
// moment they are saved.
#include <QLineEdit>
#include <QSpinBox>

#include "settings/settings_window.h"
#include "store/desk_preferences.h"
#include "ui/dialogs.h"
#include "ui/write_failure.h"

namespace qinghe {

void SettingsWindow::show_desk_preferences() {
    const DeskPreferences preferences = read_desk_preferences();
    数值框课时提醒->setValue(preferences.low_hours);
    编辑框学校名称->setText(QString::fromStdString(preferences.school_name));
}

// Saved before 设置.edb, and whatever becomes of that file: these two do not wait for
// a restart. False, after the box, when the file could not be written.
bool SettingsWindow::save_desk_preferences_shown() {
    DeskPreferences preferences;
    preferences.low_hours = 数值框课时提醒->value();
    preferences.school_name = 编辑框学校名称->text().trimmed().toStdString();
    if (preferences == read_desk_preferences()) return true;
    std::string problem;
    if (save_desk_preferences(preferences, problem)) return true;
    context().dialogs.error(with_write_problem("保存失败！", problem));
    return false;
}

}  // namespace qinghe
