#pragma once
// SettingsWindow: the subject catalogue (left column), the feature switches and the
// password (right), the factory reset and the first-use guide (bottom right).
//
// One file per job: settings_window_layout.cpp builds the controls,
// settings_window.cpp opens the window, subject_catalogue.cpp, password_settings.cpp
// and factory_reset.cpp hold the actions.
#include <string>
#include <vector>

#include "ui/feature_window.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qinghe {

class SettingsWindow final : public FeatureWindow {
    Q_OBJECT
public:
    explicit SettingsWindow(AppContext& context);

    // Asks for the settings password when one is set (Cancel closes the window), then
    // places the window and fills it from the settings read at start-up.
    void created() override;

    // Refills the subject check-list, then the pickers of the open windows.
    void reload_subject_catalogue();

private:
    void build_layout();
    void connect_handlers();
    bool ask_settings_password();
    void show_loaded_settings();

    // Subject catalogue.
    void add_subject_clicked();
    void delete_subjects_clicked();
    void check_subjects(const std::vector<std::string>& names);

    // Switches and passwords.
    void enable_password_clicked();
    void disable_password_clicked();
    void save_clicked();
    void set_password_boxes_editable(bool editable);

    void factory_reset_clicked();

    // This desk's own settings: the low-hours limit and the school's name.
    void show_desk_preferences();
    bool save_desk_preferences_shown();

public:
    // Controls, named as in the layout.
    QFrame* 外形框1;
    QGroupBox* 分组框1;
    QLabel* 标签1;
    QListWidget* 选择列表框学科;
    QLineEdit* 编辑框学科;
    QPushButton* 按钮学科删除;
    QPushButton* 按钮学科添加;

    QFrame* 外形框2;
    QGroupBox* 分组框2;
    QCheckBox* 选择框打卡;
    QCheckBox* 选择框充值;
    QCheckBox* 选择框管理;
    QCheckBox* 选择框查询;
    QGroupBox* 分组框3;
    QRadioButton* 单选框启用;
    QRadioButton* 单选框禁用;
    QLabel* 标签2;
    QLineEdit* 编辑框密码;
    QLabel* 标签3;
    QLineEdit* 编辑框确认密码;
    QCheckBox* 选择框登陆;
    QLabel* 标签4;
    QPushButton* 按钮保存;

    QLabel* 标签5;
    QLabel* 标签6;
    QLabel* 标签7;
    QLabel* 标签8;
    QPushButton* 按钮1;

    QLabel* 标签课时提醒;
    QSpinBox* 数值框课时提醒;
    QLabel* 标签课时提醒说明;
    QLabel* 标签学校名称;
    QLineEdit* 编辑框学校名称;
};

}  // namespace qinghe
