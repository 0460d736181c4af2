// The feature switches and the password of SettingsWindow: the two radio buttons and
// "全部保存". A save changes 设置.edb only; the running program keeps its settings.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "settings/settings_record.h"
#include "settings/settings_window.h"
#include "store/core/layouts.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"
#include "ui/write_failure.h"

namespace qinghe {

void SettingsWindow::enable_password_clicked() {
    set_password_boxes_editable(true);
    选择框登陆->setChecked(true);
}

void SettingsWindow::disable_password_clicked() { set_password_boxes_editable(false); }

// White while the boxes can be edited, grey while they are disabled; their texts stay.
void SettingsWindow::set_password_boxes_editable(bool editable) {
    const QColor background = editable ? QColor(255, 255, 255) : QColor(192, 192, 192);
    for (QLineEdit* box : {编辑框密码, 编辑框确认密码}) {
        box->setEnabled(editable);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, background);  // every colour group, disabled too
        box->setPalette(palette);
    }
}

void SettingsWindow::save_clicked() {
    Dialogs& dialogs = context().dialogs;
    // Compared whichever radio button is checked.
    if (编辑框密码->text() != 编辑框确认密码->text()) {
        dialogs.warning(QString::fromUtf8("2次输入的密码不一致，请核对后从新输入！"));
        return;
    }
    if (!save_desk_preferences_shown()) return;
    const bool password_on = 单选框启用->isChecked();
    SettingsRecord record;
    record.打卡 = 选择框打卡->isChecked();
    record.充值 = 选择框充值->isChecked();
    record.管理 = 选择框管理->isChecked();
    record.查询 = 选择框查询->isChecked();
    record.密码 = password_on ? 编辑框密码->text().toStdString() : std::string();
    record.登陆 = password_on && 选择框登陆->isChecked();

    const SettingsSave result = save_settings_record(record);
    if (result == SettingsSave::NoFile) {
        show_missing_file(dialogs, kSettingsLayout);
        return;
    }
    // Without a password there is no login: the screen says so as the file does.
    if (!password_on) 选择框登陆->setChecked(false);
    if (result == SettingsSave::Saved)
        dialogs.information(QString::fromUtf8("保存成功！重启生效！"));
    else if (result == SettingsSave::WriteFailed)
        dialogs.error(with_write_problem("保存失败！"));
    // NoRecord: nothing to overwrite and nothing to say.
}

}  // namespace qinghe
