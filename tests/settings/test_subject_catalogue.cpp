// The subject catalogue of the settings window and the pickers it refills.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <fstream>

#include "checkin/checkin_window.h"
#include "query/query_window.h"
#include "recharge/recharge_window.h"
#include "settings/settings_window.h"
#include "store/record_store.h"
#include "ui/subject_picker.h"
#include "window_fixture.h"

namespace qinghe::testing {
namespace {

const QString kAdded = "学科添加成功！";
const QString kDeleted = "学科删除成功！";
const QString kNoSubjectFile = "没有找到学科数据库！";

struct SubjectCatalogue : WindowTest {
    void SetUp() override { data.create_all(); }

    // Names are appended in the given order and duplicates are allowed, as the two-数学 catalogue
    // below needs.
    void add_subjects(std::initializer_list<const char*> names) {
        for (const char* name : names) data.add("学科.edb", {Value::text(name)});
    }
    Rows subject_rows() { return data.rows("学科.edb"); }
    SettingsWindow* open_settings() { return windows.open<SettingsWindow>(context); }

    void add_via_window(SettingsWindow* window, const QString& name) {
        type_text(window->编辑框学科, name);
        click(window->按钮学科添加);
    }
};

TEST_F(SubjectCatalogue, OpeningListsTheSubjectsUncheckedInFileOrder) {
    add_subjects({"三年级数学", "一年级英语", "Art"});
    SettingsWindow* window = open_settings();
    EXPECT_EQ(item_texts(window->选择列表框学科), QStringList({"三年级数学", "一年级英语", "Art"}));
    for (int row = 0; row < window->选择列表框学科->count(); ++row) {
        const QListWidgetItem* item = window->选择列表框学科->item(row);
        // Each item carries a check box for marking subjects to delete, and opening leaves all of
        // them unchecked.
        EXPECT_TRUE(item->flags() & Qt::ItemIsUserCheckable);
        EXPECT_EQ(item->checkState(), Qt::Unchecked);
    }
}

TEST_F(SubjectCatalogue, AddingRefillsTheOpenPickersInOrderWithNoSelection) {
    add_subjects({"语文", "数学"});
    auto* checkin = windows.open<CheckInWindow>(context);
    auto* query = windows.open<QueryWindow>(context);
    auto* recharge = windows.open<RechargeWindow>(context);
    SettingsWindow* window = open_settings();

    // A selection is made in each picker beforehand, so a currentIndex of -1 afterwards proves the
    // refill cleared it.
    checkin->组合框学科->setCurrentIndex(1);
    query->组合框学科查询->setCurrentIndex(0);
    recharge->组合框学科->setCurrentIndex(1);
    QStringList order;
    for (auto [picker, name] : {std::pair{checkin->组合框学科, "checkin"}, {query->组合框学科查询, "query"},
                                {recharge->组合框学科, "recharge"}}) {
        // A refill may emit rowsInserted several times, so a name is appended only when it differs
        // from the last one. The list then records the order in which the pickers were refilled,
        // once each.
        QObject::connect(picker->model(), &QAbstractItemModel::rowsInserted, [&order, name = QString(name)] {
            if (order.isEmpty() || order.back() != name) order << name;
        });
    }
    dialogs.expect_information(kAdded);
    add_via_window(window, "英语");

    // The pickers are refilled in the order their windows were opened here, and before the success
    // box returns.
    EXPECT_EQ(order, QStringList({"checkin", "query", "recharge"}));
    const QStringList expected{"语文", "数学", "英语"};
    for (QComboBox* picker : {checkin->组合框学科, query->组合框学科查询, recharge->组合框学科}) {
        EXPECT_EQ(item_texts(picker), expected) << picker->objectName().toStdString();
        EXPECT_EQ(picker->currentIndex(), -1) << picker->objectName().toStdString();
        EXPECT_EQ(picker->currentText(), "") << picker->objectName().toStdString();
    }
    EXPECT_EQ(item_texts(window->选择列表框学科), expected);
    EXPECT_EQ(window->编辑框学科->text(), "");
    EXPECT_EQ(subject_rows(), (Rows{{"语文"}, {"数学"}, {"英语"}}));
}

TEST_F(SubjectCatalogue, PickersAreFilledWhenTheirWindowsAreCreated) {
    add_subjects({"语文", "数学"});
    auto* checkin = windows.open<CheckInWindow>(context);
    auto* query = windows.open<QueryWindow>(context);
    auto* recharge = windows.open<RechargeWindow>(context);

    // Only the check-in picker is editable; the query and recharge pickers are not.
    EXPECT_TRUE(checkin->组合框学科->isEditable());
    EXPECT_FALSE(query->组合框学科查询->isEditable());
    EXPECT_FALSE(recharge->组合框学科->isEditable());
    for (QComboBox* picker : {checkin->组合框学科, query->组合框学科查询, recharge->组合框学科}) {
        EXPECT_EQ(item_texts(picker), QStringList({"语文", "数学"}));
        EXPECT_EQ(picker->currentIndex(), -1);
        EXPECT_EQ(picker->currentText(), "");
    }
    EXPECT_EQ(checkin->pos(), QPoint(60, 122));
}

TEST_F(SubjectCatalogue, AFillWithoutTheFileShowsTheErrorAndLeavesThePickerEmpty) {
    QComboBox picker;
    picker.addItems({"旧学科"});
    data.remove("学科.edb");
    dialogs.expect_missing_file(kNoSubjectFile);
    // The fill clears the picker before reading, so the old item is gone even though the file is
    // missing and the error is shown.
    fill_subject_picker(&picker, dialogs);
    EXPECT_EQ(picker.count(), 0);
    EXPECT_EQ(picker.currentIndex(), -1);
}

TEST_F(SubjectCatalogue, AddTrimsSpacesAtBothEndsAndKeepsTheRestAsTyped) {
    // Names stored before the window opens are never trimmed, so "物理 " keeps its trailing space
    // and does not match a typed "物理".
    add_subjects({"英语", "Math", "物理 "});  // stored before: stays as it is
    struct Case {
        QString typed;
        const char* stored;  // nullptr: a duplicate
    };
    // Input is trimmed of Unicode whitespace at both ends, then compared exactly and
    // case-sensitively with the stored names. For example, "math" is added beside "Math", and "
    // 英语" becomes "英语", which is refused as a duplicate.
    const Case cases[] = {
        {"初二物理 ", "初二物理"},
        {"初二物理", nullptr},       // the trimmed name is there now
        {" 英语", nullptr},
        {"\u3000化学\t", "化学"},   // ideographic spaces and tabs too
        {"math", "math"},           // other letter case
        {"初二 物理", "初二 物理"},  // spaces inside the name stay
    };
    SettingsWindow* window = open_settings();
    // The expected rows start as the three stored rows and grow by one for each case that is
    // added.
    Rows expected = subject_rows();
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.typed.toStdString() + "\"");
        window->编辑框学科->clear();
        if (c.stored) {
            dialogs.expect_information(kAdded);
            expected.push_back({c.stored});
        } else {
            dialogs.expect_warning("请勿重复添加相同的学科！");
        }
        window->编辑框学科->setText(c.typed);  // as pasted
        click(window->按钮学科添加);
        EXPECT_TRUE(dialogs.done());
        EXPECT_EQ(subject_rows(), expected);
        // The box is cleared only when the add succeeds; after a duplicate warning it keeps the
        // text as typed.
        EXPECT_EQ(window->编辑框学科->text(), c.stored ? QString() : c.typed);
    }
    EXPECT_EQ(item_texts(window->选择列表框学科),
              QStringList({"英语", "Math", "物理 ", "初二物理", "化学", "math", "初二 物理"}));
}

TEST_F(SubjectCatalogue, AddingNothingIsRefused) {
    SettingsWindow* window = open_settings();
    // The three inputs are empty, ASCII spaces only, and one ideographic space. Each is refused
    // and leaves the box empty, so whitespace-only input is cleared rather than kept.
    for (const QString& typed : {QString(), QString("   "), QString("\u3000")}) {
        window->编辑框学科->setText(typed);
        dialogs.expect_warning("请添加学科项目！");
        click(window->按钮学科添加);
        EXPECT_TRUE(dialogs.done());
        EXPECT_EQ(window->编辑框学科->text(), "");
    }
    EXPECT_TRUE(subject_rows().empty());
}

TEST_F(SubjectCatalogue, DeletingTwoCheckedSubjectsShowsOneSuccessBox) {
    add_subjects({"语文", "数学", "英语", "数学"});
    SettingsWindow* window = open_settings();
    set_checked(window->选择列表框学科, 0, true);
    set_checked(window->选择列表框学科, 3, true);

    // The checked names are joined with "、" into one confirmation, and two deletions show a single
    // success box.
    dialogs.expect_confirmation("确定要删除学科 语文、数学 吗？", true).expect_information(kDeleted);
    click(window->按钮学科删除);

    // Each checked item removes the first record with its text.
    EXPECT_EQ(subject_rows(), (Rows{{"英语"}, {"数学"}}));
    EXPECT_EQ(item_texts(window->选择列表框学科), QStringList({"英语", "数学"}));
    EXPECT_TRUE(checked_texts(window->选择列表框学科).isEmpty());
}

TEST_F(SubjectCatalogue, DeletingAsksFirstAndNoKeepsTheSubjectsAndTheirMarks) {
    add_subjects({"语文", "数学"});
    SettingsWindow* window = open_settings();
    set_checked(window->选择列表框学科, 1, true);

    // Answering No writes nothing and keeps the check mark on 数学.
    dialogs.expect_confirmation("确定要删除学科 数学 吗？", false);
    click(window->按钮学科删除);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(subject_rows(), (Rows{{"语文"}, {"数学"}}));
    EXPECT_EQ(checked_texts(window->选择列表框学科), QStringList({"数学"}));
}

TEST_F(SubjectCatalogue, AddComesBeforeDeleteInTheTabOrder) {
    SettingsWindow* window = open_settings();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->编辑框学科->setFocus();
    QTest::keyClick(window->编辑框学科, Qt::Key_Tab);
    // Tab moves from the subject box to Add and then to Delete.
    EXPECT_EQ(QApplication::focusWidget(), window->按钮学科添加);
    QTest::keyClick(window->按钮学科添加, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->按钮学科删除);
}

TEST_F(SubjectCatalogue, DeletingASubjectLeavesRechargesAndCheckInsAlone) {
    add_subjects({"语文", "数学"});
    const DateTime when = make_datetime(2024, 2, 1, 10, 0, 0);
    data.add("充值.edb", {Value::number(10001), Value::text("张三"), Value::text("男"), Value::datetime(when),
                          Value::text("语文"), Value::number(10), Value::number(2)});
    data.add("打卡.edb", {Value::number(10001), Value::text("张三"), Value::text("男"), Value::text("语文"),
                          Value::datetime(when)});
    const Rows recharges = data.rows("充值.edb");
    const Rows checkins = data.rows("打卡.edb");
    auto* checkin = windows.open<CheckInWindow>(context);
    SettingsWindow* window = open_settings();

    set_checked(window->选择列表框学科, 0, true);
    dialogs.expect_confirmation("确定要删除学科 语文 吗？", true).expect_information(kDeleted);
    click(window->按钮学科删除);

    // Only the catalogue changes. The open check-in picker is refilled without 语文, while the
    // recharge and check-in records that name 语文 are untouched.
    EXPECT_EQ(subject_rows(), (Rows{{"数学"}}));
    EXPECT_EQ(item_texts(checkin->组合框学科), QStringList({"数学"}));
    EXPECT_EQ(data.rows("充值.edb"), recharges);
    EXPECT_EQ(data.rows("打卡.edb"), checkins);
}

TEST_F(SubjectCatalogue, DeletingASubjectStoredInAnotherEncodingRemovesExactlyItsRecord) {
    // "英语" in GBK, written by another tool: not UTF-8, so the list cannot show these
    // bytes as they are, and a delete by the shown text would find no record.
    const std::string gbk = "\xd3\xa2\xd3\xef";
    data.add("学科.edb", {Value::text(gbk)});
    add_subjects({"数学", "\xef\xbf\xbd\xef\xbf\xbd"});  // what a lossy round trip might make of it
    SettingsWindow* window = open_settings();
    set_checked(window->选择列表框学科, 0, true);

    // The confirmation text is built from whatever the list shows for item 0, so the test relies
    // on no particular conversion of the stored bytes.
    dialogs.expect_confirmation("确定要删除学科 " + window->选择列表框学科->item(0)->text() + " 吗？", true)
        .expect_information(kDeleted);
    click(window->按钮学科删除);
    // The second stored record survives, which shows the delete matched the stored bytes of item 0
    // and not its shown text.
    EXPECT_EQ(subject_rows(), (Rows{{"数学"}, {"\xef\xbf\xbd\xef\xbf\xbd"}}));
}

TEST_F(SubjectCatalogue, DeletingSubjectsNoLongerInTheFileSaysItFailed) {
    add_subjects({"语文", "数学"});
    SettingsWindow* window = open_settings();
    set_checked(window->选择列表框学科, 0, true);
    // Another program empties the catalogue while the list is shown.
    RecordStore store;
    // The file is emptied through a separate store while the settings window still lists both
    // subjects.
    ASSERT_TRUE(store.open_file("学科.edb"));
    ASSERT_TRUE(store.clear_records());
    store.close_file();

    dialogs.expect_confirmation("确定要删除学科 语文 吗？", true).expect_error("学科删除失败！");
    click(window->按钮学科删除);
    // The delete finds no matching record and reports failure. The list is then reloaded from the
    // now-empty file.
    EXPECT_EQ(window->选择列表框学科->count(), 0);
}

using SubjectCatalogueDeathTest = SubjectCatalogue;

// Bytes that are no b-tree page over the page that holds the records: the catalogue
// must not open as empty, but end the program with a box that names the file.
TEST_F(SubjectCatalogueDeathTest, ADamagedCatalogueIsNeverShownAsEmpty) {
    // The threadsafe style re-runs the test body in a fresh child process, which is needed once
    // the process has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    add_subjects({"语文", "数学"});
    const std::string file = (data.path() / "学科.edb").string();
    sqlite3* db = nullptr;
    // A read-only connection looks up the root page of the records table and is closed before the
    // file is overwritten, so it holds no handle during the write.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'records'", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const int root = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    {
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        // Page numbers in sqlite_schema start at 1, so with the 4096-byte pages assumed here, page
        // root starts at (root - 1) * 4096; for example, root 2 starts at byte 4096.
        out.seekp(static_cast<std::streamoff>(root - 1) * 4096);
        // The whole page is overwritten with one repeated byte, which leaves the file header
        // intact but the records page unreadable.
        out << std::string(4096, '\x5a');
    }
    // Opening must exit with status 255. The pattern requires the message to name the file by its
    // path and give the damage as the reason, with one line of any text in between.
    EXPECT_EXIT(open_settings(), ::testing::ExitedWithCode(255),
                "错误信息：读取数据库出错\n\n文件：/.*/学科\\.edb\n[^\n]*\n原因：文件已损坏");
}

TEST_F(SubjectCatalogue, DeletingNothingCheckedIsRefused) {
    add_subjects({"语文"});
    SettingsWindow* window = open_settings();
    // Pressing Delete with no item checked only warns and writes nothing.
    dialogs.expect_warning("请选择要删除的学科！要选中前面的 勾 哦！");
    click(window->按钮学科删除);
    EXPECT_EQ(subject_rows(), (Rows{{"语文"}}));
}

TEST_F(SubjectCatalogue, WithoutTheFileAddAndDeleteSayItAndKeepTheInput) {
    add_subjects({"语文", "数学"});
    SettingsWindow* window = open_settings();
    set_checked(window->选择列表框学科, 1, true);
    type_text(window->编辑框学科, "英语");
    data.remove("学科.edb");

    dialogs.expect_missing_file(kNoSubjectFile);
    click(window->按钮学科添加);
    // A failed add keeps the typed name, so the user can retry once the file is back.
    EXPECT_EQ(window->编辑框学科->text(), "英语");

    // The confirmation comes before the file is touched, and only then is the missing file
    // reported.
    dialogs.expect_confirmation("确定要删除学科 数学 吗？", true).expect_missing_file(kNoSubjectFile);
    click(window->按钮学科删除);
    // The mark stays, and the delete does not recreate the file.
    EXPECT_EQ(checked_texts(window->选择列表框学科), QStringList({"数学"}));
    EXPECT_FALSE(std::filesystem::exists(data.path() / "学科.edb"));
}

TEST_F(SubjectCatalogue, AFailedAddSaysSoAndKeepsTheName) {
    add_subjects({"语文"});
    SettingsWindow* window = open_settings();
    refuse_writes(data.path() / "学科.edb");

    dialogs.expect_failed_write("学科添加失败！", shown_path(data.path() / "学科.edb"));
    add_via_window(window, "英语");

    // A refused write keeps the name in the box and leaves both the file and the list as they
    // were.
    EXPECT_EQ(window->编辑框学科->text(), "英语");
    EXPECT_EQ(subject_rows(), (Rows{{"语文"}}));
    EXPECT_EQ(item_texts(window->选择列表框学科), QStringList({"语文"}));
}

TEST_F(SubjectCatalogue, AFailedDeleteSaysSoAndKeepsTheMarks) {
    add_subjects({"语文", "数学", "英语"});
    auto* recharge = windows.open<RechargeWindow>(context);
    SettingsWindow* window = open_settings();
    set_checked(window->选择列表框学科, 0, true);
    set_checked(window->选择列表框学科, 2, true);
    refuse_writes(data.path() / "学科.edb");
    recharge->组合框学科->setCurrentIndex(1);

    dialogs.expect_confirmation("确定要删除学科 语文、英语 吗？", true)
        .expect_failed_write("学科删除失败！", shown_path(data.path() / "学科.edb"));
    click(window->按钮学科删除);

    // No record is removed, and the list keeps both check marks.
    EXPECT_EQ(subject_rows(), (Rows{{"语文"}, {"数学"}, {"英语"}}));
    EXPECT_EQ(item_texts(window->选择列表框学科), QStringList({"语文", "数学", "英语"}));
    EXPECT_EQ(checked_texts(window->选择列表框学科), QStringList({"语文", "英语"}));
    // Even a failed delete reloads the open pickers, which clears the recharge picker's selection.
    EXPECT_EQ(recharge->组合框学科->currentIndex(), -1);  // reloaded with the catalogue
}

TEST_F(SubjectCatalogue, ReloadWithoutTheFileLeavesTheOtherPickersAlone) {
    add_subjects({"语文"});
    auto* query = windows.open<QueryWindow>(context);
    query->组合框学科查询->setCurrentIndex(0);
    data.remove("学科.edb");

    dialogs.expect_missing_file(kNoSubjectFile);
    SettingsWindow* window = open_settings();

    // A missing catalogue at open empties only this window's list. The query picker keeps its
    // items and its selection, because no refill reached it.
    EXPECT_EQ(window->选择列表框学科->count(), 0);
    EXPECT_EQ(item_texts(query->组合框学科查询), QStringList({"语文"}));
    EXPECT_EQ(query->组合框学科查询->currentIndex(), 0);
}

TEST_F(SubjectCatalogue, EnterInTheSubjectBoxAdds) {
    SettingsWindow* window = open_settings();
    type_text(window->编辑框学科, "物理");
    dialogs.expect_information(kAdded);
    // Return in the subject box runs the same add as the button.
    QTest::keyClick(window->编辑框学科, Qt::Key_Return);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(subject_rows(), (Rows{{"物理"}}));
    // An empty box: the button's own refusal.
    dialogs.expect_warning("请添加学科项目！");
    QTest::keyClick(window->编辑框学科, Qt::Key_Return);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(subject_rows(), (Rows{{"物理"}}));
}

}  // namespace
}  // namespace qinghe::testing
