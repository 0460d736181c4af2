/*
 * Builds the settings window, wires its buttons to their handlers, and on creation asks for the
 * settings password before anything is shown. Once past the prompt, it places itself under the
 * main window. It then fills its boxes from the settings loaded at start-up, this desk's own
 * preferences and the subject catalogue.
 */
#include "settings/settings_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/loaded_settings.h"
#include "ui/password_prompt.h"
#include "ui/widgets.h"

namespace qinghe {

SettingsWindow::SettingsWindow(AppContext& context)
    : FeatureWindow(context, Feature::Settings, "SettingsWindow") {
    // The widgets must exist before connect_handlers hooks them up.
    build_layout();
    connect_handlers();
}

void SettingsWindow::connect_handlers() {
    connect(按钮学科添加, &QPushButton::clicked, this, [this] { add_subject_clicked(); });
    connect(按钮学科删除, &QPushButton::clicked, this, [this] { delete_subjects_clicked(); });
    // Enter in the subject box presses the add button.
    click_on_enter(编辑框学科, 按钮学科添加);
    // clicked, not toggled: only the user's click may check the login box, never
    // the radio button being set from the stored settings at opening.
    connect(单选框启用, &QRadioButton::clicked, this, [this] { enable_password_clicked(); });
    connect(单选框禁用, &QRadioButton::clicked, this, [this] { disable_password_clicked(); });
    connect(按钮保存, &QPushButton::clicked, this, [this] { save_clicked(); });
    connect(按钮1, &QPushButton::clicked, this, [this] { factory_reset_clicked(); });
}

void SettingsWindow::created() {
    // A cancelled prompt closes the window before any box is filled in.
    if (!ask_settings_password()) {
        close_window();
        return;
    }
    place_under_main();
    show_loaded_settings();
    show_desk_preferences();
    reload_subject_catalogue();
}

// The password read at start-up guards the window, even after a new one was saved.
bool SettingsWindow::ask_settings_password() {
    const QString& password = context().settings.password;
    if (password.isEmpty()) return true;
    for (;;) {
        // A wrong password asks again; only a match or a cancel leaves the loop.
        switch (ask_password(context().dialogs, QString::fromUtf8("请输入设置密码"), password)) {
            case PasswordEntry::Matched: return true;
            case PasswordEntry::Cancelled: return false;
            case PasswordEntry::Wrong: break;
        }
    }
}

void SettingsWindow::show_loaded_settings() {
    const LoadedSettings& settings = context().settings;
    选择框打卡->setChecked(settings.show_check_in);
    选择框充值->setChecked(settings.show_recharge);
    选择框查询->setChecked(settings.show_query);
    选择框管理->setChecked(settings.show_student_register);
    选择框登陆->setChecked(settings.login_required);
    const bool has_password = !settings.password.isEmpty();
    (has_password ? 单选框启用 : 单选框禁用)->setChecked(true);
    // Without a stored password the boxes are greyed and cannot be edited.
    set_password_boxes_editable(has_password);
    // Without a password both boxes keep whatever text they already had.
    if (has_password) {
        编辑框密码->setText(settings.password);
        编辑框确认密码->setText(settings.password);
    }
}

}  // namespace qinghe
