// This desk's own settings in the settings window: "课时不足提醒" and the school's
// name, shown from the data folder's own file and written there by "全部保存",
// whatever becomes of 设置.edb, which keeps its layout and its values.
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <fstream>

#include "settings/settings_window.h"
#include "store/desk_preferences.h"
#include "window_fixture.h"

namespace qinghe::testing {
namespace {

const QString kSaved = "保存成功！重启生效！";

struct DeskPreferencesTest : WindowTest {
    // Started with the settings in the file, so that a save writes them back as they are.
    void SetUp() override {
        data.create_all();
        settings.show_check_in = settings.show_recharge = true;
        settings.show_student_register = settings.show_query = true;
    }
    SettingsWindow* open() { return windows.open<SettingsWindow>(context); }
    std::string file_text() const {
        std::ifstream in(data.path() / kDeskPreferencesFile);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Sets the spin box as a person does: select what it holds and type the number.
    static void type_limit(QSpinBox* box, const QString& digits) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, digits);
    }
};

TEST_F(DeskPreferencesTest, SavedWithTheOtherSettingsAndShownAgain) {
    const Rows settings_before = data.rows("设置.edb");
    SettingsWindow* window = open();
    // No file yet: the limit is 2 and the name empty.
    EXPECT_EQ(window->数值框课时提醒->value(), 2);
    EXPECT_EQ(window->编辑框学校名称->text(), "");
    EXPECT_FALSE(std::filesystem::exists(data.path() / kDeskPreferencesFile));

    type_limit(window->数值框课时提醒, "5");
    type_text(window->编辑框学校名称, "青禾培训学校");
    dialogs.expect_information(kSaved);
    click(window->按钮保存);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(read_desk_preferences(), (DeskPreferences{5, "青禾培训学校"}));
    EXPECT_EQ(data.rows("设置.edb"), settings_before);

    // They count at once: a window opened again shows them.
    window->close_window();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window = open();
    EXPECT_EQ(window->数值框课时提醒->value(), 5);
    EXPECT_EQ(window->编辑框学校名称->text(), "青禾培训学校");

    // 0 turns the warnings off; the box takes no negative number.
    type_limit(window->数值框课时提醒, "0");
    dialogs.expect_information(kSaved);
    click(window->按钮保存);
    EXPECT_EQ(read_desk_preferences().low_hours, 0);
    type_limit(window->数值框课时提醒, "-3");
    EXPECT_GE(window->数值框课时提醒->value(), 0);
}

TEST_F(DeskPreferencesTest, SavedEvenWithoutTheSettingsFile) {
    data.remove("设置.edb");
    SettingsWindow* window = open();
    type_limit(window->数值框课时提醒, "3");
    dialogs.expect_missing_file("没有找到设置数据库！");
    click(window->按钮保存);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(read_desk_preferences().low_hours, 3);
}

TEST_F(DeskPreferencesTest, AFileThatCannotBeWrittenIsReportedAndSettingsEdbIsLeftAlone) {
    const Rows settings_before = data.rows("设置.edb");
    // A folder where the new file would go: the write fails whoever runs the test.
    std::filesystem::create_directory(data.path() / (std::string(kDeskPreferencesFile) + ".new"));
    SettingsWindow* window = open();
    type_limit(window->数值框课时提醒, "4");
    window->选择框打卡->setChecked(false);
    dialogs.expect_failed_write("保存失败！", shown_path(data.path()) + "/" + kDeskPreferencesFile);
    click(window->按钮保存);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(data.rows("设置.edb"), settings_before);
    EXPECT_EQ(read_desk_preferences().low_hours, 2);
}

// What the file holds, and how a damaged line reads.
TEST_F(DeskPreferencesTest, TheFileIsPlainTextAndADamagedLineKeepsItsDefault) {
    std::string problem;
    ASSERT_TRUE(save_desk_preferences({7, "某校"}, problem)) << problem;
    EXPECT_NE(file_text().find("课时不足提醒=7\n"), std::string::npos);
    EXPECT_NE(file_text().find("学校名称=某校\n"), std::string::npos);
    for (const char* damaged : {"课时不足提醒=abc\n", "课时不足提醒=-1\n", "课时不足提醒=\n", "课时不足提醒=3x\n"}) {
        SCOPED_TRACE(damaged);
        std::ofstream(data.path() / kDeskPreferencesFile) << "# 注释\n" << damaged << "学校名称= 某校 \n";
        EXPECT_EQ(read_desk_preferences(), (DeskPreferences{2, "某校"}));
    }
}

}  // namespace
}  // namespace qinghe::testing
