// The start-up sequence: settings, the login prompt and its retries, Cancel.
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>

#include "shell_fixture.h"
#include "store/sqlite/record_file.h"

namespace qinghe::testing {
namespace {

using Login = ShellTest;

TEST_F(Login, RequiredWithEmptyPasswordStillAsksAndAnEmptyEntryPasses) {
    folder.create_all(false);
    write_settings(folder, {.password = "", .login = true});
    dialogs.script.expect_input(kLoginTitle, QString());

    MainWindow& w = make_window();
    EXPECT_TRUE(w.created());

    ASSERT_EQ(dialogs.script.shown().size(), 1u);
    const InputRequest& prompt = dialogs.script.shown()[0].request;
    EXPECT_EQ(prompt.title, kLoginTitle);
    EXPECT_TRUE(prompt.prompt.isEmpty());
    EXPECT_TRUE(prompt.initial_text.isEmpty());
    EXPECT_TRUE(prompt.password);
    EXPECT_TRUE(exit_statuses.empty());
}

TEST_F(Login, NotRequiredMeansNoPromptEvenWithAPassword) {
    folder.create_all(false);
    write_settings(folder, {.password = "secret", .login = false});

    MainWindow& w = make_window();
    EXPECT_TRUE(w.created());
    EXPECT_TRUE(dialogs.script.shown().empty());
    EXPECT_EQ(w.settings().password, QStringLiteral("secret"));
    EXPECT_EQ(w.y(), 2);
    EXPECT_EQ(w.x(), 50);
}

TEST_F(Login, ComparisonIsExact) {
    folder.create_all(false);
    write_settings(folder, {.password = "Abc密码", .login = true});
    // Case, a trailing or leading space, a prefix and the empty entry are all wrong.
    for (const char* wrong : {"abc密码", "Abc密码 ", " Abc密码", "Abc", ""}) {
        dialogs.script.expect_input(kLoginTitle, QString::fromUtf8(wrong)).expect_error(kWrongPassword);
    }
    dialogs.script.expect_input(kLoginTitle, QStringLiteral("Abc密码"));

    EXPECT_TRUE(make_window().created());
    EXPECT_EQ(dialogs.prompts, 6);
}

TEST_F(Login, EveryRetryReadsTheSettingsAgain) {
    folder.create_all(false);
    write_settings(folder, {.password = "p1", .login = true});
    // While prompt n is up the file gets the password p(n+1), which the next round
    // must read. Each wrong answer is the password of an earlier round, so a loop
    // that kept an earlier read would let it in.
    dialogs.on_input = [](int prompt) {
        if (prompt < 4) change_password("p" + std::to_string(prompt + 1));
    };
    dialogs.script.expect_input(kLoginTitle, QStringLiteral("x")).expect_error(kWrongPassword)
        .expect_input(kLoginTitle, QStringLiteral("p1")).expect_error(kWrongPassword)
        .expect_input(kLoginTitle, QStringLiteral("p2")).expect_error(kWrongPassword)
        .expect_input(kLoginTitle, QStringLiteral("p4"));

    MainWindow& w = make_window();
    w.move(300, 400);
    EXPECT_TRUE(w.created());
    EXPECT_EQ(dialogs.prompts, 4);
    EXPECT_EQ(w.settings().password, QStringLiteral("p4"));
    EXPECT_EQ(w.pos(), QPoint(300, 2));  // top edge 2, left edge kept
}

TEST_F(Login, CancelAtThePromptClosesAndShowsNothing) {
    folder.create_all(false);
    write_settings(folder, {.password = "secret", .login = true});
    dialogs.script.expect_input(kLoginTitle, std::nullopt);

    MainWindow& w = make_window();
    EXPECT_FALSE(w.created());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(exit_statuses.empty());
    // The buttons were not hidden yet: the sequence stopped at the prompt.
    EXPECT_FALSE(w.工具条1->is_item_hidden(ToolbarItem::CheckIn));
}

TEST_F(Login, CancelAfterAWrongEntry) {
    folder.create_all(false);
    write_settings(folder, {.password = "secret", .login = true});
    dialogs.script.expect_input(kLoginTitle, QStringLiteral("guess"))
        .expect_error(kWrongPassword)
        .expect_input(kLoginTitle, std::nullopt);

    MainWindow& w = make_window();
    EXPECT_FALSE(w.created());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(Login, SettingsFileRemovedBetweenTwoWrongEntriesNeverLetsAnyoneIn) {
    folder.create_all(false);
    write_settings(folder, {.password = "secret", .login = true});
    dialogs.on_input = [this](int prompt) {
        if (prompt == 1) folder.remove("设置.edb");
    };
    // The failed read keeps login required and the password: the prompt comes
    // back, an empty entry is still wrong, and only the old password passes.
    dialogs.script.expect_input(kLoginTitle, QStringLiteral("guess"))
        .expect_error(kWrongPassword)
        .expect_missing_file(kNoSettingsFile)
        .expect_input(kLoginTitle, QString())
        .expect_error(kWrongPassword)
        .expect_missing_file(kNoSettingsFile)
        .expect_input(kLoginTitle, QStringLiteral("secret"));

    MainWindow& w = make_window();
    EXPECT_TRUE(w.created());
    EXPECT_EQ(dialogs.prompts, 3);
    EXPECT_TRUE(w.settings().login_required);
    EXPECT_EQ(shown_buttons(*w.工具条1).size(), 5u);  // the switches read first stay too
}

TEST_F(Login, MissingSettingsFileIsReportedOnceAndHidesTheFourFeatures) {
    folder.create_all(false);
    folder.remove("设置.edb");
    dialogs.script.expect_missing_file(kNoSettingsFile);

    MainWindow& w = make_window();
    EXPECT_TRUE(w.created());
    EXPECT_EQ(dialogs.prompts, 0);
    EXPECT_EQ(shown_buttons(*w.工具条1), std::vector<QString>{QStringLiteral("系统设置")});
}

TEST_F(Login, SettingsFileWithoutARecordReadsAsAllOff) {
    folder.create_all(false);

    MainWindow& w = make_window();
    EXPECT_TRUE(w.created());
    EXPECT_TRUE(dialogs.script.shown().empty());
    EXPECT_FALSE(w.settings().login_required);
    EXPECT_TRUE(w.settings().password.isEmpty());
    EXPECT_EQ(shown_buttons(*w.工具条1), std::vector<QString>{QStringLiteral("系统设置")});
}

// A settings file with a value of the wrong kind, or a page that cannot be read: the
// read is fatal, the process ends with status -1 after a box that names the file and
// the field being read.
struct BadSettingsCase {
    const char* name;
    const char* damage;  // SQL run on a sound file holding one record
    const char* message;
};

void PrintTo(const BadSettingsCase& c, std::ostream* os) { *os << c.name; }

// The records page overwritten with bytes that are no b-tree page.
void overwrite_records_page() {
    sqlite3* db = nullptr;
    int root = 0;
    if (sqlite3_open_v2("设置.edb", &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'records'", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) root = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    if (root < 2) _exit(3);
    std::fstream file("设置.edb", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(root - 1) * 4096);
    file << std::string(4096, '\x6b');
}

class BadSettings : public ::testing::TestWithParam<BadSettingsCase> {};

TEST_P(BadSettings, IsFatalAndNamesTheFileAndField) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const BadSettingsCase& c = GetParam();
    EXPECT_EXIT(
        {
            DataFolder folder;
            folder.create_all(false);
            write_settings(folder, {.password = "secret", .login = true});
            if (c.damage == nullptr) {
                overwrite_records_page();
            } else {
                sqlite3* db = nullptr;
                if (sqlite3_open_v2("设置.edb", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
                    sqlite3_exec(db, c.damage, nullptr, nullptr, nullptr) != SQLITE_OK)
                    _exit(3);
                sqlite3_close(db);
            }
            ScriptedDialogs dialogs;
            FixedClock clock{make_datetime(2024, 3, 1)};
            MainWindow w(dialogs, clock, [](int) {});
            w.created();
            _exit(0);
        },
        ::testing::ExitedWithCode(255), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettings,
    ::testing::Values(
        BadSettingsCase{"SwitchStoredAsText", "UPDATE records SET \"打卡\" = 'ja'",
                        "错误代码：5.*数据或数组类型不匹配.*文件：/.*/设置\\.edb\n字段：打卡"},
        BadSettingsCase{"LoginStoredAsAFraction", "UPDATE records SET \"登陆\" = 0.5",
                        "错误代码：5.*数据或数组类型不匹配.*文件：/.*/设置\\.edb\n字段：登陆"},
        BadSettingsCase{"RecordsPageOverwritten", nullptr,
                        "错误信息：读取数据库出错.*文件：/.*/设置\\.edb\n字段：打卡\n原因：文件已损坏"}),
    [](const ::testing::TestParamInfo<BadSettingsCase>& info) { return info.param.name; });

// A file in the place of 设置.edb whose fields are not the settings' is not opened: the
// start-up goes on as without the file (no login, the four features hidden), and the
// box says which file and why.
struct ForeignLayoutCase {
    const char* name;
    std::vector<FieldDef> fields;
};

void PrintTo(const ForeignLayoutCase& c, std::ostream* os) { *os << c.name; }

class ForeignSettingsLayout : public ShellTest, public ::testing::WithParamInterface<ForeignLayoutCase> {};

TEST_P(ForeignSettingsLayout, IsReportedWithTheFileAndNotRead) {
    folder.create_all(false);
    folder.remove("设置.edb");
    ASSERT_TRUE(create_record_file("设置.edb", GetParam().fields));
    dialogs.script.expect_missing_file(kNoSettingsFile);

    MainWindow& w = make_window();
    EXPECT_TRUE(w.created());
    ASSERT_EQ(dialogs.script.shown().size(), 1u);
    const QStringList lines = dialogs.script.shown()[0].text.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QString::fromStdString((folder.path() / "设置.edb").string()) +
                                    "：文件的字段不是这个文件应有的字段"))
        << lines[1].toStdString();
    EXPECT_EQ(dialogs.prompts, 0);
    EXPECT_EQ(shown_buttons(*w.工具条1), std::vector<QString>{QStringLiteral("系统设置")});
}

const FieldDef kCheckInAsInteger[] = {{"打卡", Kind::Int32}, {"充值", Kind::Boolean},
                                      {"管理", Kind::Boolean}, {"查询", Kind::Boolean},
                                      {"密码", Kind::Text},    {"登陆", Kind::Boolean}};
const FieldDef kPasswordAsNumber[] = {{"打卡", Kind::Boolean}, {"充值", Kind::Boolean},
                                      {"管理", Kind::Boolean}, {"查询", Kind::Boolean},
                                      {"密码", Kind::Number},  {"登陆", Kind::Boolean}};
const FieldDef kWithoutLogin[] = {{"打卡", Kind::Boolean}, {"充值", Kind::Boolean},
                                  {"管理", Kind::Boolean}, {"查询", Kind::Boolean},
                                  {"密码", Kind::Text}};

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignSettingsLayout,
    ::testing::Values(ForeignLayoutCase{"SwitchAsInteger", {std::begin(kCheckInAsInteger), std::end(kCheckInAsInteger)}},
                      ForeignLayoutCase{"PasswordAsNumber", {std::begin(kPasswordAsNumber), std::end(kPasswordAsNumber)}},
                      ForeignLayoutCase{"LoginFieldMissing", {std::begin(kWithoutLogin), std::end(kWithoutLogin)}},
                      ForeignLayoutCase{"SubjectFileCopiedOver",
                                        {std::begin(kSubjectLayout.fields), std::end(kSubjectLayout.fields)}}),
    [](const ::testing::TestParamInfo<ForeignLayoutCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qinghe::testing
