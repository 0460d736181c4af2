#pragma once
// What the shell tests share: a data folder with a settings record, scripted boxes,
// a fixed clock and a main window whose "关闭" records the exit status.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data_folder.h"
#include "scripted_dialogs.h"
#include "shell/main_window.h"
#include "shell/toolbar.h"
#include "store/record_store.h"
#include "ui/clock.h"

namespace qinghe::testing {

struct SettingsRow {
    bool check_in = true;
    bool recharge = true;
    bool students = true;
    bool query = true;
    std::string password;
    bool login = false;
};

inline void write_settings(DataFolder& folder, const SettingsRow& row) {
    folder.add("设置.edb", {Value::boolean(row.check_in), Value::boolean(row.recharge),
                            Value::boolean(row.students), Value::boolean(row.query),
                            Value::text(row.password), Value::boolean(row.login)});
}

// Rewrites the password of the settings record in place.
inline void change_password(const std::string& password) {
    RecordStore store;
    ASSERT_TRUE(store.open_file("设置.edb"));
    EXPECT_TRUE(store.modify_record({std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                     Value::text(password)}));
    store.close_file();
}

// Scripted boxes that also run a hook when an input box appears, before it is
// answered: the n-th prompt (from 1) can change the files the next round reads.
class HookedDialogs final : public Dialogs {
public:
    ScriptedDialogs script;
    std::function<void(int prompt)> on_input;
    int prompts = 0;

    void error(const QString& text) override { script.error(text); }
    void warning(const QString& text) override { script.warning(text); }
    void information(const QString& text) override { script.information(text); }
    bool question(const QString& text) override { return script.question(text); }
    bool confirm(const QString& text) override { return script.confirm(text); }
    std::optional<QString> input(const InputRequest& request) override {
        ++prompts;
        if (on_input) on_input(prompts);
        return script.input(request);
    }
    std::optional<QString> save_file(const SaveFileRequest& request) override {
        return script.save_file(request);
    }
};

inline const QString kLoginTitle = QStringLiteral("请输入登录密码");
inline const QString kWrongPassword = QStringLiteral("输入密码有误，请重新输入！");
inline const QString kNoSettingsFile = QStringLiteral("没有找到设置数据库！");

// The texts of the toolbar buttons that are not hidden, in order.
inline std::vector<QString> shown_buttons(const Toolbar& toolbar) {
    std::vector<QString> texts;
    for (int item = 0; item < toolbar.item_count(); ++item) {
        if (QAbstractButton* b = toolbar.button(item); b && !toolbar.is_item_hidden(item))
            texts.push_back(b->text());
    }
    return texts;
}

class ShellTest : public ::testing::Test {
protected:
    MainWindow& make_window() {
        window_.emplace(dialogs, clock, [this](int status) { exit_statuses.push_back(status); });
        return *window_;
    }
    MainWindow& window() { return *window_; }

    DataFolder folder;
    HookedDialogs dialogs;
    FixedClock clock{make_datetime(2024, 3, 1, 9, 30, 0)};
    std::vector<int> exit_statuses;

private:
    // Last member: the window goes first, before the boxes and the folder it uses.
    std::optional<MainWindow> window_;
};

}  // namespace qinghe::testing
