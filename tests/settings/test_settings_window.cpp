// Opening the settings window, the switches, the password boxes and "全部保存".
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "settings/settings_window.h"
#include "window_fixture.h"

namespace qinghe::testing {
namespace {

// The title of every password prompt, used to script the answers in order.
const QString kPasswordTitle = "请输入设置密码";
const QString kWrongPassword = "输入密码有误，请重新输入！";
const QString kSaved = "保存成功！重启生效！";
// The Base palette colours of the two password boxes: white while the boxes are enabled, grey
// while they are disabled.
const QColor kWhite(255, 255, 255);
const QColor kGrey(192, 192, 192);

// 设置.edb as DataFolder::create_all writes it: all shown, no password, no login.
const Rows kDefaultSettings{{"真", "真", "真", "真", "", "假"}};

struct SettingsWindowTest : WindowTest {
    // Started with the settings in the file.
    void SetUp() override {
        // The in-memory settings are made to match the file create_all writes, so a save without
        // edits writes kDefaultSettings back.
        data.create_all();
        settings.show_check_in = settings.show_recharge = true;
        settings.show_student_register = settings.show_query = true;
    }

    SettingsWindow* open() { return windows.open<SettingsWindow>(context); }
    Rows settings_rows() { return data.rows("设置.edb"); }

    // Replaces the settings record's values.
    void store_settings(const std::vector<Value>& values) {
        // Recreating the file leaves it with no record, so the single add leaves exactly one
        // record. The row order is the four switches, then the password, then the login flag;
        // LoadedSettings instead puts login before password.
        data.remove("设置.edb");
        ASSERT_TRUE(create_record_file((data.path() / "设置.edb").string(), kSettingsLayout));
        data.add("设置.edb", values);
    }

    // QPalette::Base is the background role of text-entry widgets, which is what the enabled and
    // disabled states change here.
    static QColor background(const QLineEdit* box) { return box->palette().color(QPalette::Base); }
};

TEST_F(SettingsWindowTest, EveryControlSitsAtItsPlaceUnderItsName) {
    SettingsWindow* window = open();
    // Each entry is a control's object name, its parent's object name and its geometry as x, y,
    // width and height.
    expect_placed(window, {
        {"外形框1", "SettingsWindow", {4, 5, 790, 690}},
        {"分组框1", "外形框1", {7, 1, 230, 682}},
        {"标签1", "分组框1", {54, 12, 87, 24}},
        {"选择列表框学科", "分组框1", {4, 38, 220, 575}},
        {"编辑框学科", "分组框1", {4, 617, 220, 25}},
        {"按钮学科删除", "分组框1", {8, 649, 56, 24}},
        {"按钮学科添加", "分组框1", {82, 649, 135, 24}},
        {"外形框2", "外形框1", {244, 8, 536, 499}},
        {"分组框2", "外形框2", {8, 18, 520, 107}},
        {"选择框打卡", "分组框2", {42, 40, 88, 32}},
        {"选择框充值", "分组框2", {165, 40, 88, 32}},
        {"选择框管理", "分组框2", {288, 40, 88, 32}},
        {"选择框查询", "分组框2", {413, 40, 88, 32}},
        {"分组框3", "外形框2", {8, 148, 520, 272}},
        {"单选框启用", "分组框3", {114, 42, 144, 32}},
        {"单选框禁用", "分组框3", {288, 42, 128, 32}},
        {"标签2", "分组框3", {87, 90, 112, 40}},
        {"编辑框密码", "分组框3", {223, 95, 200, 30}},
        {"标签3", "分组框3", {87, 138, 112, 40}},
        {"编辑框确认密码", "分组框3", {223, 143, 200, 30}},
        {"选择框登陆", "分组框3", {110, 206, 296, 24}},
        {"标签4", "外形框2", {44, 443, 272, 32}},
        {"按钮保存", "外形框2", {354, 444, 152, 30}},
        {"标签5", "外形框1", {252, 577, 120, 72}},
        {"标签6", "外形框1", {366, 577, 120, 72}},
        {"标签7", "外形框1", {463, 577, 309, 72}},
        {"标签8", "外形框1", {412, 531, 128, 32}},
        {"按钮1", "外形框1", {680, 523, 96, 32}},
    });
    EXPECT_EQ(window->size(), QSize(800, 700));
    EXPECT_EQ(window->标签2->text(), "密    码：");
    EXPECT_EQ(window->分组框2->title(), "功能显示/隐藏");
    EXPECT_EQ(window->按钮1->text(), "恢复出厂设置");
    // 标签7 holds four example lines, one per switch, separated by newlines.
    EXPECT_EQ(window->标签7->text().split('\n'),
              QStringList({"示例：一年级英语、三年级数学期末冲刺班", "示例：学号自动生成、姓名和性别为必填项",
                           "示例：选中左侧学生，充值对应学科", "示例：选择学科上课,双击学生信息打卡"}));
}

TEST_F(SettingsWindowTest, WithoutAPasswordItOpensAtOnceWithGreyEmptyBoxes) {
    // The fields are: check-in on, recharge off, management off, query on, login on, empty
    // password. An empty password means no prompt and the 禁用 radio, yet the login box still shows
    // the stored flag.
    settings = LoadedSettings{true, false, false, true, true, ""};
    SettingsWindow* window = open();

    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_TRUE(window->isVisible());
    // A fixed position on screen, the same one the check-in window opens at.
    EXPECT_EQ(window->pos(), QPoint(60, 122));
    EXPECT_TRUE(window->选择框打卡->isChecked());
    EXPECT_FALSE(window->选择框充值->isChecked());
    EXPECT_FALSE(window->选择框管理->isChecked());
    EXPECT_TRUE(window->选择框查询->isChecked());
    EXPECT_TRUE(window->选择框登陆->isChecked());
    EXPECT_TRUE(window->单选框禁用->isChecked());
    EXPECT_FALSE(window->单选框启用->isChecked());
    for (QLineEdit* box : {window->编辑框密码, window->编辑框确认密码}) {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(background(box), kGrey);
        EXPECT_EQ(box->text(), "");
    }
}

TEST_F(SettingsWindowTest, APasswordIsAskedUntilRightAndTheLoginFlagStaysAsStored) {
    for (const bool login : {false, true}) {
        SCOPED_TRACE(login ? "login on" : "login off");
        settings.password = "Abc 1";
        settings.login_required = login;
        // The comparison is exact: a difference in case and a trailing space are both refused.
        // Each refusal shows the error and asks again until the third answer matches.
        dialogs.expect_input(kPasswordTitle, "abc 1")
            .expect_error(kWrongPassword)
            .expect_input(kPasswordTitle, "Abc 1 ")
            .expect_error(kWrongPassword)
            .expect_input(kPasswordTitle, "Abc 1");
        SettingsWindow* window = open();

        ASSERT_TRUE(dialogs.done());
        // The first prompt is in password mode and has neither a prompt text nor initial text.
        const InputRequest& request = dialogs.shown().front().request;
        EXPECT_TRUE(request.password);
        EXPECT_EQ(request.prompt, "");
        EXPECT_EQ(request.initial_text, "");
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->单选框启用->isChecked());
        EXPECT_EQ(window->选择框登陆->isChecked(), login);
        for (QLineEdit* box : {window->编辑框密码, window->编辑框确认密码}) {
            EXPECT_TRUE(box->isEnabled());
            EXPECT_EQ(background(box), kWhite);
            // Both boxes are filled with the stored password, so a save without edits keeps it.
            EXPECT_EQ(box->text(), "Abc 1");
        }
        // The window is closed so that the next iteration's open() builds a new window that asks
        // for the password again.
        window->close();
    }
}

TEST_F(SettingsWindowTest, CancelAtThePasswordClosesTheWindow) {
    settings.password = "pw";
    data.remove("学科.edb");  // a reload would say so
    dialogs.expect_input(kPasswordTitle, std::nullopt);
    SettingsWindow* window = open();
    // Cancel leaves the window closing and never visible, and it is no longer registered as the
    // open settings window.
    EXPECT_TRUE(window->is_closing());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(windows.open_window(Feature::Settings), nullptr);
}

TEST_F(SettingsWindowTest, TheRadioButtonsSwitchTheBoxesAndEnablingChecksLogin) {
    SettingsWindow* window = open();
    // Enabling the password checks the login box at once and turns both boxes white and editable.
    click(window->单选框启用);
    EXPECT_TRUE(window->单选框启用->isChecked());
    EXPECT_FALSE(window->单选框禁用->isChecked());
    EXPECT_TRUE(window->选择框登陆->isChecked());
    for (QLineEdit* box : {window->编辑框密码, window->编辑框确认密码}) {
        EXPECT_TRUE(box->isEnabled());
        EXPECT_EQ(background(box), kWhite);
    }
    type_text(window->编辑框密码, "x1");
    click(window->选择框登陆);  // the user may clear it again

    click(window->单选框禁用);
    EXPECT_FALSE(window->单选框启用->isChecked());
    // This is false because of the user's own clear above. The 禁用 click itself leaves the login
    // box alone, as the test with a stored password shows.
    EXPECT_FALSE(window->选择框登陆->isChecked());
    for (QLineEdit* box : {window->编辑框密码, window->编辑框确认密码}) {
        EXPECT_FALSE(box->isEnabled());
        EXPECT_EQ(background(box), kGrey);
    }
    // Disabling greys the boxes but keeps what was typed in them.
    EXPECT_EQ(window->编辑框密码->text(), "x1");
}

TEST_F(SettingsWindowTest, SaveStoresExactlyTheSixValues) {
    SettingsWindow* window = open();
    click(window->选择框打卡);  // off
    click(window->选择框管理);  // off
    click(window->单选框启用);
    type_text(window->编辑框密码, "新密码9");
    type_text(window->编辑框确认密码, "新密码9");

    dialogs.expect_information(kSaved);
    click(window->按钮保存);

    // Booleans are stored as "真" and "假". Check-in and management are now off, recharge and query
    // stay on, and enabling the password also stores login as on.
    EXPECT_EQ(settings_rows(), (Rows{{"假", "真", "假", "真", "新密码9", "真"}}));
    // The in-memory settings are not updated by the save; they change only on restart.
    EXPECT_EQ(settings.password, "");  // the running program keeps what it read
    EXPECT_FALSE(settings.login_required);
}

TEST_F(SettingsWindowTest, EnablingWithEmptyBoxesSavesTheEmptyPasswordWithLogin) {
    SettingsWindow* window = open();
    click(window->单选框启用);
    dialogs.expect_information(kSaved);
    click(window->按钮保存);
    // Two empty boxes count as matching, so the empty password is saved, together with login
    // turned on.
    EXPECT_EQ(settings_rows(), (Rows{{"真", "真", "真", "真", "", "真"}}));
}

TEST_F(SettingsWindowTest, DisablingThePasswordClearsLoginOnScreenAndInTheFile) {
    store_settings({Value::boolean(true), Value::boolean(false), Value::boolean(true), Value::boolean(false),
                    Value::text("pw"), Value::boolean(true)});
    settings = LoadedSettings{true, false, true, false, true, "pw"};
    dialogs.expect_input(kPasswordTitle, "pw");
    SettingsWindow* window = open();

    click(window->单选框禁用);
    EXPECT_TRUE(window->选择框登陆->isChecked());  // untouched until the save
    dialogs.expect_information(kSaved);
    click(window->按钮保存);

    // The save with 禁用 checked clears the login box and stores an empty password, even though the
    // boxes still hold "pw".
    EXPECT_FALSE(window->选择框登陆->isChecked());
    EXPECT_EQ(settings_rows(), (Rows{{"真", "假", "真", "假", "", "假"}}));
}

TEST_F(SettingsWindowTest, DifferentBoxesAreRefusedWhicheverRadioIsChecked) {
    SettingsWindow* window = open();
    click(window->单选框启用);
    type_text(window->编辑框密码, "abc");
    type_text(window->编辑框确认密码, "abd");
    // The mismatch check runs before the radio is looked at. With either radio, the file stays as
    // created and the confirmation box keeps its text.
    for (QRadioButton* radio : {window->单选框启用, window->单选框禁用}) {
        click(radio);
        dialogs.expect_warning("2次输入的密码不一致，请核对后从新输入！");
        click(window->按钮保存);
        EXPECT_EQ(settings_rows(), kDefaultSettings);
        EXPECT_EQ(window->编辑框确认密码->text(), "abd");
    }
}

TEST_F(SettingsWindowTest, WithoutTheSettingsFileTheSaveSaysSo) {
    data.remove("设置.edb");
    SettingsWindow* window = open();  // start-up found no file: no password
    EXPECT_TRUE(dialogs.shown().empty());
    dialogs.expect_missing_file("没有找到设置数据库！");
    click(window->按钮保存);
    // A missing file is reported and not recreated by the save.
    EXPECT_FALSE(std::filesystem::exists(data.path() / "设置.edb"));
}

TEST_F(SettingsWindowTest, ASettingsFileWithoutARecordIsLeftSilently) {
    data.remove("设置.edb");
    ASSERT_TRUE(create_record_file((data.path() / "设置.edb").string(), kSettingsLayout));
    SettingsWindow* window = open();
    click(window->单选框启用);
    // With no record to update, the save neither writes nor shows any box, and it adds no record.
    click(window->按钮保存);  // no box expected
    EXPECT_TRUE(settings_rows().empty());
}

TEST_F(SettingsWindowTest, AFailedSaveSaysSo) {
    SettingsWindow* window = open();
    click(window->选择框打卡);
    refuse_writes(data.path() / "设置.edb");
    dialogs.expect_failed_write("保存失败！", shown_path(data.path() / "设置.edb"));
    click(window->按钮保存);
    // A refused write shows the path and leaves the stored row unchanged.
    EXPECT_EQ(settings_rows(), kDefaultSettings);
}

TEST_F(SettingsWindowTest, TheOldPasswordIsStillAskedAfterASaveInTheSameRun) {
    store_settings({Value::boolean(true), Value::boolean(true), Value::boolean(true), Value::boolean(true),
                    Value::text("old"), Value::boolean(false)});
    settings.password = "old";
    dialogs.expect_input(kPasswordTitle, "old");
    SettingsWindow* window = open();
    window->编辑框密码->clear();
    window->编辑框确认密码->clear();
    type_text(window->编辑框密码, "new");
    type_text(window->编辑框确认密码, "new");
    dialogs.expect_information(kSaved);
    click(window->按钮保存);
    window->close();
    ASSERT_EQ(settings_rows()[0][4], "new");

    // The prompt compares against the password read at start-up, which the save left as "old". So
    // "new" is refused and "old" opens the window, whose boxes show "old" as well.
    dialogs.expect_input(kPasswordTitle, "new").expect_error(kWrongPassword).expect_input(kPasswordTitle, "old");
    SettingsWindow* again = open();
    EXPECT_EQ(again->编辑框密码->text(), "old");
}

}  // namespace
}  // namespace qinghe::testing
