// "恢复出厂设置": the super password, emptying the business files, ending the program.
#include <QListWidget>
#include <map>
#include <QPushButton>

#include "settings/settings_window.h"
#include "window_fixture.h"
#include "shell/main_window.h"

namespace qinghe::testing {
namespace {

// The dialog title is the text followed by six U+00B7 characters.
const QString kResetTitle = QString::fromUtf8("您即将恢复出厂设置") + QString(6, QChar(0x00B7));
// The input must match this text exactly; the first test shows that a trailing space or upper case
// is refused.
const QString kSuperPassword = "kpq.tz8dfmx.vh";
const QString kResetDone = "已恢复出厂设置，请重启本程序！";
const QString kResetFailed = "恢复出厂设置失败！";
// These are the files a reset empties. 设置.edb is not among them, and every test checks that it
// keeps its rows.
const char* const kBusinessFiles[] = {"打卡.edb", "充值.edb", "学科.edb", "学生.edb"};

struct FactoryReset : WindowTest {
    void SetUp() override {
        // Each business file gets one row, so that "empty afterwards" is a real change and
        // "unchanged" compares against something non-empty.
        data.create_all();
        const DateTime when = make_datetime(2024, 2, 1, 10, 0, 0);
        data.add("学科.edb", {Value::text("语文")});
        data.add("学生.edb", {Value::integer(10001), Value::text("张三"), Value::boolean(true), Value::text("一小"),
                              Value::text("123"), Value::text("")});
        data.add("充值.edb", {Value::number(10001), Value::text("张三"), Value::text("男"), Value::datetime(when),
                              Value::text("语文"), Value::number(10)});
        data.add("打卡.edb", {Value::number(10001), Value::text("张三"), Value::text("男"), Value::text("语文"),
                              Value::datetime(when)});
        // The snapshot covers every layout, 设置.edb included, and is the baseline that
        // expect_unchanged compares with.
        for (const RecordLayout* layout : all_layouts())
            before[std::string(layout->file_name)] = data.rows(std::string(layout->file_name));
        window = windows.open<SettingsWindow>(context);
    }

    // The lookup uses std::map::operator[], so a file never snapshotted compares against an empty
    // Rows.
    void expect_unchanged(const std::string& file) { EXPECT_EQ(data.rows(file), before[file]) << file; }

    std::map<std::string, Rows> before;
    SettingsWindow* window = nullptr;
};

TEST_F(FactoryReset, CancelOrAWrongPasswordChangesNothing) {
    // Every answer is a refusal. nullopt is Cancel, which raises no warning; each text answer is
    // wrong and is followed by the warning.
    const std::optional<QString> answers[] = {
        std::nullopt,
        "数据清空不可恢复，请谨慎！",  // OK on the untouched initial text
        "kpq.tz8dfmx.vh ",
        "KPQ.TZ8DFMX.VH",
        "",
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.value_or("(Cancel)").toStdString());
        dialogs.expect_input(kResetTitle, answer);
        if (answer) dialogs.expect_warning("密码错误，求你别试了！");
        click(window->按钮1);
        EXPECT_TRUE(dialogs.done());
    }
    // Five refusals in a row leave every file as the snapshot had it, and the main window stays
    // open.
    for (const auto& [file, rows] : before) expect_unchanged(file);
    EXPECT_FALSE(windows.main_closed);

    // The first box shown belongs to the Cancel case. Its request shows that the prompt appears in
    // plain text, prefilled with the caution text.
    const InputRequest& request = dialogs.shown().front().request;
    EXPECT_EQ(request.prompt, "请输入超级密码，超级密码不是设置密码！");
    EXPECT_EQ(request.initial_text, "数据清空不可恢复，请谨慎！");
    EXPECT_FALSE(request.password);
}

TEST_F(FactoryReset, TheSuperPasswordEmptiesTheBusinessDataAndEndsTheProgram) {
    // A correct password leads straight to the success message, with no confirmation box in
    // between.
    dialogs.expect_input(kResetTitle, kSuperPassword).expect_information(kResetDone);
    click(window->按钮1);
    for (const char* file : kBusinessFiles) EXPECT_TRUE(data.rows(file).empty()) << file;
    expect_unchanged("设置.edb");
    EXPECT_TRUE(windows.main_closed);
}

// A missing business file is skipped rather than reported: no missing-file box is scripted, the
// reset still succeeds, and the file is not recreated.
TEST_F(FactoryReset, AMissingFileIsPassedOver) {
    data.remove("学科.edb");
    dialogs.expect_input(kResetTitle, kSuperPassword).expect_information(kResetDone);
    click(window->按钮1);
    for (const char* file : {"打卡.edb", "充值.edb", "学生.edb"}) EXPECT_TRUE(data.rows(file).empty()) << file;
    EXPECT_FALSE(std::filesystem::exists(data.path() / "学科.edb"));
    EXPECT_TRUE(windows.main_closed);
}

// The reset and its ledger entry are one transaction: a file that fails leaves all as they were.
TEST_F(FactoryReset, AFileThatCannotBeOpenedMakesTheResetFailAndEmptiesNothing) {
    break_file(data.path() / "学科.edb");
    // After the failure message, the script expects two missing-file boxes. Since the reset is one
    // transaction, the other three files keep their rows.
    dialogs.expect_input(kResetTitle, kSuperPassword)
        .expect_error(kResetFailed)
        .expect_missing_file("没有找到学科数据库！")
        .expect_missing_file("没有找到学科数据库！");  // the catalogue reload
    click(window->按钮1);
    for (const char* file : {"打卡.edb", "充值.edb", "学生.edb"}) expect_unchanged(file);
    expect_unchanged("设置.edb");
    EXPECT_FALSE(windows.main_closed);
    // The list ends empty because the reload could not read the broken catalogue, even though no
    // rows were removed from any file.
    EXPECT_EQ(window->选择列表框学科->count(), 0);
}

TEST_F(FactoryReset, AFileThatCannotBeEmptiedMakesTheResetFailAndEmptiesNothing) {
    // Only 充值.edb refuses writes, so the failure names its path, and 打卡.edb, which precedes it in
    // kBusinessFiles, must also keep its row.
    refuse_writes(data.path() / "充值.edb");
    dialogs.expect_input(kResetTitle, kSuperPassword)
        .expect_failed_write(kResetFailed, shown_path(data.path() / "充值.edb"));
    click(window->按钮1);
    for (const char* file : kBusinessFiles) expect_unchanged(file);
    expect_unchanged("设置.edb");
    // The change ledger gets no entry either, because it shares the failed transaction.
    EXPECT_TRUE(data.rows("变更记录.edb").empty());
    EXPECT_FALSE(windows.main_closed);
    // The catalogue is reloaded after the failure and still holds 语文, so the list is not empty.
    EXPECT_GT(window->选择列表框学科->count(), 0);  // reloaded: the catalogue is still there
}

// With the real main window: the reset closes it from inside the settings window's
// handler, and the settings window goes with it.
TEST(FactoryResetInTheProgram, ClosesTheMainWindowAndItsFeatureWindows) {
    DataFolder data;
    data.create_all();
    data.add("学科.edb", {Value::text("语文")});
    ScriptedDialogs dialogs;
    FixedClock clock{make_datetime(2024, 3, 1, 9, 0, 0)};
    // The third argument is called with an exit status. Here any call fails the test, so the reset
    // must end the program by closing the windows, not through this callback.
    MainWindow main(dialogs, clock, [](int status) { ADD_FAILURE() << "process ended with " << status; });
    main.set_factory(Feature::Settings, [](AppContext& context) -> FeatureWindow* { return new SettingsWindow(context); });
    ASSERT_TRUE(main.created());
    main.show();
    main.toolbar_item_clicked(ToolbarItem::Settings);
    // QPointer clears itself when the object is destroyed, so window.isNull() below proves the
    // settings window was deleted, not just hidden.
    QPointer<SettingsWindow> window = qobject_cast<SettingsWindow*>(main.open_window(Feature::Settings));
    ASSERT_TRUE(window);

    dialogs.expect_input(kResetTitle, kSuperPassword).expect_information(kResetDone);
    click(window->按钮1);
    // The windows are deleted through deleteLater; flushing DeferredDelete events makes that
    // happen before the checks run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(data.rows("学科.edb").empty());
}

}  // namespace
}  // namespace qinghe::testing
