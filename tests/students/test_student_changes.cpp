// Adding and deleting students in the register, with the record files checked after
// each action, and the refill of an open recharge window's student list.
#include <QScrollBar>
#include <fstream>
#include <iterator>

#include "store/record_store.h"
#include "student_fixture.h"
#include "ui/student_list_host.h"

namespace qinghe::testing {
namespace {

// The exact dialog texts, matched against what the window shows by the dialogs expectations.
const QString kAdded = "学生信息添加成功！";
const QString kAddFailed = "学生信息添加失败！";
const QString kDeleted = "学生信息删除成功！";
const QString kDeleteFailed = "学生信息删除失败！";
const QString kNotFound = "没有找到要删除的学生信息！";
const QString kMissingInput = "请填写学生姓名和性别！";
const QString kSameName = "要添加的学生姓名已存在，是否重复添加？";
const QString kNoSelection = "请选择要删除的学生信息！";
const QString kNoStudentFile = "没有找到学生数据库！";

// Stands in for the recharge window: remembers each refill and the register it saw.
class FakeRechargeWindow final : public FeatureWindow, public StudentListHost {
public:
    // Opened as a Feature::Recharge window, so the tests can count the student window's calls to
    // fill_recharge_student_list.
    explicit FakeRechargeWindow(AppContext& context) : FeatureWindow(context, Feature::Recharge, "RechargeWindow") {}
    void created() override {}
    // Each refill adds one to fills and counts afresh the listings read_student_register passes.
    // After the refill, seen is the register size as read then.
    void fill_recharge_student_list() override {
        ++fills;
        seen = 0;
        read_student_register([this](const StudentListing&) { ++seen; });
    }
    int fills = 0;
    size_t seen = 0;
};

struct StudentChanges : StudentWindowTest {
    StudentWindow* window = nullptr;

    // Fills the inputs as a person does; sex -1 leaves it unchosen.
    void fill_inputs(const QString& name, int sex, const QString& school = {}, const QString& phone = {},
                     const QString& remark = {}) {
        type_text(window->编辑框姓名, name);
        // An index of -1 leaves the combo box with nothing chosen. Index 0 is stored as 真; index 1
        // is stored as 假 and shows as 女.
        window->组合框性别->setCurrentIndex(sex);
        type_text(window->编辑框学校, school);
        type_text(window->编辑框电话, phone);
        type_text(window->编辑框备注, remark);
    }
    // In form order: name, sex text, school, phone, remark.
    QStringList inputs() const {
        return {window->编辑框姓名->text(), window->组合框性别->currentText(), window->编辑框学校->text(),
                window->编辑框电话->text(), window->编辑框备注->text()};
    }
    // Selects the row and expects the question "删除" asks about its student, answered
    // "是"; the test then expects the outcome and presses "删除".
    void choose_for_delete(int row) {
        click_row(window->超级列表框学生, row);
        ASSERT_EQ(window->超级列表框学生->selected_row(), row);
        // The question names the row's cells 1 and 2, the shown number and name. It is queued
        // answered yes, so the test need only add the outcome before pressing 删除.
        dialogs.expect_confirmation(QString("确定要删除学生 %1 %2 吗？")
                                        .arg(window->超级列表框学生->cell(row, 1), window->超级列表框学生->cell(row, 2)),
                                    true);
    }
};

TEST_F(StudentChanges, AddingWritesTheShownNumberAndEmptiesTheInputs) {
    window = open();
    // On an empty register the first number offered is 10001.
    EXPECT_EQ(window->标签学号->text(), "10001");

    dialogs.expect_information(kAdded);
    fill_inputs("张三", 0, "第一中学", "13800000001", "周末班");
    click(window->按钮添加);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(student_rows(), (Rows{{"10001", "张三", "真", "第一中学", "13800000001", "周末班"}}));
    // A successful add empties every input and unchooses the sex.
    EXPECT_EQ(inputs(), QStringList({"", "", "", "", ""}));
    EXPECT_EQ(window->组合框性别->currentIndex(), -1);

    dialogs.expect_information(kAdded);
    fill_inputs("李四", 1);
    click(window->按钮添加);
    EXPECT_EQ(student_rows(), (Rows{{"10001", "张三", "真", "第一中学", "13800000001", "周末班"},
                                    {"10002", "李四", "假", "", "", ""}}));
    EXPECT_EQ(list_column(window->超级列表框学生, 1), QStringList({"10001", "10002"}));
    // The new row is selected, the counters are all 2, boys 1, girls 1, and the next number shown
    // is 10003.
    EXPECT_EQ(window->超级列表框学生->selected_row(), 1);
    EXPECT_EQ(counters(window), QStringList({"2", "1", "1"}));
    EXPECT_EQ(window->标签学号->text(), "10003");
}

TEST_F(StudentChanges, AMissingNameOrSexIsRefusedAndTheInputsStay) {
    add_students({student(10001, "张三")});
    window = open();
    struct Case {
        QString name;
        int sex;
    };
    // A name that is empty or only spaces, ASCII or U+3000 ideographic, is refused as missing, and
    // so is an unchosen sex.
    const Case cases[] = {{"", 0}, {"   ", 1}, {"\u3000 \u3000", 0}, {"李四", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.name.toStdString() + "\"");
        window->编辑框姓名->clear();
        dialogs.expect_warning(kMissingInput);
        fill_inputs(c.name, c.sex, "学校");
        click(window->按钮添加);
        EXPECT_TRUE(dialogs.done());
        // A refusal leaves the typed name and the chosen sex in place.
        EXPECT_EQ(window->编辑框姓名->text(), c.name);
        EXPECT_EQ(window->组合框性别->currentIndex(), c.sex);
        window->编辑框学校->clear();
    }
    EXPECT_EQ(student_rows(), (Rows{{"10001", "张三", "真", "", "", ""}}));
}

TEST_F(StudentChanges, ANameIsStoredAndComparedWithItsSpaces) {
    add_students({student(10001, "张三")});
    window = open();

    // Not the same name as 张三, so no question.
    dialogs.expect_information(kAdded);
    // The spaces are kept, so "  张三 " is not the name 张三 and no question is asked.
    fill_inputs("  张三 ", 0);
    click(window->按钮添加);
    EXPECT_TRUE(dialogs.done());

    // Now it is.
    dialogs.expect_question(kSameName, true).expect_information(kAdded);
    // The stored "  张三 " now equals the typed name exactly, so the question is asked.
    fill_inputs("  张三 ", 1);
    click(window->按钮添加);
    EXPECT_TRUE(dialogs.done());

    EXPECT_EQ(student_rows(), (Rows{{"10001", "张三", "真", "", "", ""},
                                    {"10002", "  张三 ", "真", "", "", ""},
                                    {"10003", "  张三 ", "假", "", "", ""}}));
}

TEST_F(StudentChanges, TheSameNameIsAddedOnlyAfterOk) {
    add_students({student(10001, "张三", true, "第一中学")});
    window = open();
    auto* recharge = windows.open<FakeRechargeWindow>(context);
    const Rows before = student_rows();

    // Answering no keeps the inputs and the offered number, and does not refill the recharge
    // window.
    dialogs.expect_question(kSameName, false);
    fill_inputs("张三", 1, "第二中学", "139", "新生");
    click(window->按钮添加);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(student_rows(), before);
    EXPECT_EQ(inputs(), QStringList({"张三", "女", "第二中学", "139", "新生"}));
    EXPECT_EQ(window->标签学号->text(), "10002");
    EXPECT_EQ(recharge->fills, 0);

    dialogs.expect_question(kSameName, true).expect_information(kAdded);
    // Answering yes adds the second 张三 with the next number and refills the recharge window once.
    click(window->按钮添加);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(student_rows(), (Rows{{"10001", "张三", "真", "第一中学", "", ""},
                                    {"10002", "张三", "假", "第二中学", "139", "新生"}}));
    EXPECT_EQ(inputs(), QStringList({"", "", "", "", ""}));
    EXPECT_EQ(recharge->fills, 1);
}

TEST_F(StudentChanges, AddingWhileASearchIsShownListsTheWholeRegisterWithTheNewRowInView) {
    {
        RecordStore store;
        ASSERT_TRUE(store.open_file("学生.edb"));
        // 60 students, 10001..10060, written through the store. 李四 is 10004, and even i gives 30
        // boys and 30 girls.
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE(store.add_record(student(10001 + i, i == 3 ? "李四" : "张三", i % 2 == 0).values()));
        store.close_file();
    }
    window = open();
    type_text(window->编辑框关键字, "李四");
    click(window->按钮查找);
    // The search leaves only 李四 in the list.
    ASSERT_EQ(window->超级列表框学生->row_count(), 1);

    dialogs.expect_information(kAdded);
    fill_inputs("王五", 1);
    click(window->按钮添加);

    ReportList* list = window->超级列表框学生;
    // After the add the list shows the whole register again, 61 rows. Cell 0 holds the row's
    // position.
    ASSERT_EQ(list->row_count(), 61);
    EXPECT_EQ(list->cell(60, 0), "61");
    EXPECT_EQ(list->cell(60, 1), "10061");
    EXPECT_EQ(list->cell(60, 2), "王五");
    EXPECT_EQ(list->selected_row(), 60);
    // The list has scrolled so the selected new row is in view.
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(row_visible(list, 60));
    // 王五 was chosen as index 1, a girl, giving 30 boys and 31 girls.
    EXPECT_EQ(counters(window), QStringList({"61", "30", "31"}));
}

TEST_F(StudentChanges, AnAddThatWritesNothingSaysSoAndKeepsTheInputs) {
    add_students({student(10001, "张三")});
    window = open();
    auto* recharge = windows.open<FakeRechargeWindow>(context);
    refuse_writes(data.path() / "学生.edb");

    // The failed write names the file's shown path. Inputs, the offered number and the recharge
    // window are all left as they were.
    dialogs.expect_failed_write(kAddFailed, shown_path(data.path() / "学生.edb"));
    fill_inputs("李四", 1, "第二中学");
    click(window->按钮添加);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(student_rows(), (Rows{{"10001", "张三", "真", "", "", ""}}));
    EXPECT_EQ(inputs(), QStringList({"李四", "女", "第二中学", "", ""}));
    EXPECT_EQ(window->标签学号->text(), "10002");
    EXPECT_EQ(recharge->fills, 0);
}

TEST_F(StudentChanges, AnAddRefillsAnOpenRechargeWindowOnly) {
    window = open();
    auto* recharge = windows.open<FakeRechargeWindow>(context);

    dialogs.expect_information(kAdded);
    fill_inputs("张三", 0);
    click(window->按钮添加);
    EXPECT_EQ(recharge->fills, 1);
    // seen is 1, so the new student was already in the file when the refill ran.
    EXPECT_EQ(recharge->seen, 1u);  // the new student was there to be listed

    // A delete does not refill it.
    choose_for_delete(0);
    dialogs.expect_information(kDeleted);
    // A delete leaves the recharge window's list alone; fills stays 1.
    click(window->按钮删除);
    EXPECT_EQ(recharge->fills, 1);

    // Once the recharge window is closed, an add has nothing to refill.
    recharge->close_window();
    dialogs.expect_information(kAdded);
    fill_inputs("李四", 1);
    click(window->按钮添加);
    EXPECT_TRUE(dialogs.done());
    // 李四 gets 10001 again, because deleting 张三, the only record, freed a number nothing else
    // named.
    EXPECT_EQ(student_rows(), (Rows{{"10001", "李四", "假", "", "", ""}}));
}

TEST_F(StudentChanges, WithoutAShownNumberTheAddStillGetsTheNextNumber) {
    data.remove("学生.edb");
    // With 学生.edb missing, the window opens with an empty number label.
    dialogs.expect_missing_file(kNoStudentFile);
    window = open();
    ASSERT_EQ(window->标签学号->text(), "");
    recreate(kStudentLayout);
    add_students({student(10001, "张三")});

    dialogs.expect_information(kAdded);
    fill_inputs("李四", 1);
    // The number comes from the file as it stands at the add, 10002, not from the empty label.
    click(window->按钮添加);
    EXPECT_EQ(student_rows(), (Rows{{"10001", "张三", "真", "", "", ""}, {"10002", "李四", "假", "", "", ""}}));
}

TEST_F(StudentChanges, DeletingRemovesTheRowsStudentAndLeavesRechargesAndCheckIns) {
    add_students({student(10001, "张三"), student(10002, "李四", false), student(10003, "王五")});
    add_recharge(10002);
    add_check_in(10002);
    const Rows recharges = data.rows("充值.edb");
    const Rows check_ins = data.rows("打卡.edb");
    window = open();

    choose_for_delete(1);
    dialogs.expect_information(kDeleted);
    click(window->按钮删除);
    EXPECT_TRUE(dialogs.done());
    // Only the student's record goes; the rows in 充值.edb and 打卡.edb that name 10002 are untouched.
    EXPECT_EQ(student_rows(), (Rows{{"10001", "张三", "真", "", "", ""}, {"10003", "王五", "真", "", "", ""}}));
    EXPECT_EQ(data.rows("充值.edb"), recharges);
    EXPECT_EQ(data.rows("打卡.edb"), check_ins);
    EXPECT_EQ(list_column(window->超级列表框学生, 2), QStringList({"张三", "王五"}));
    // After the reload the rows are numbered 1, 2 again, nothing is selected, and the counters
    // recount.
    EXPECT_EQ(list_column(window->超级列表框学生, 0), QStringList({"1", "2"}));
    EXPECT_EQ(window->超级列表框学生->selected_row(), -1);
    EXPECT_EQ(counters(window), QStringList({"2", "2", "0"}));

    dialogs.expect_warning(kNoSelection);
    // With no row selected, 删除 only warns.
    click(window->按钮删除);
    EXPECT_EQ(student_rows().size(), 2u);
}

TEST_F(StudentChanges, DeletingAsksFirstNamingTheStudentAndNoKeepsHim) {
    add_students({student(10001, "张三"), student(10002, "李四", false)});
    window = open();
    click_row(window->超级列表框学生, 1);

    // Answering no writes nothing and does not reload the list, so row 1 stays selected.
    dialogs.expect_confirmation("确定要删除学生 10002 李四 吗？", false);
    click(window->按钮删除);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(student_rows().size(), 2u);
    EXPECT_EQ(window->超级列表框学生->selected_row(), 1);  // nothing reloaded

    dialogs.expect_confirmation("确定要删除学生 10002 李四 吗？", true).expect_information(kDeleted);
    click(window->按钮删除);
    EXPECT_EQ(student_rows(), (Rows{{"10001", "张三", "真", "", "", ""}}));
}

TEST_F(StudentChanges, AddComesBeforeDeleteInTheTabOrder) {
    window = open();
    // Keyboard focus moves only in an active window, so the test waits for activation before
    // pressing Tab.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->编辑框备注->setFocus();
    QTest::keyClick(window->编辑框备注, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->按钮添加);
    QTest::keyClick(window->按钮添加, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->按钮删除);
}

// Deleting the student with the highest number, 3, frees that number only when no recharge or
// check-in names it. Otherwise the next number stays 4.
TEST_F(StudentChanges, DeletingTheLastRecordFreesItsNumberOnlyWhenNothingNamesIt) {
    struct Case {
        const char* name;
        bool recharge;
        bool check_in;
        const char* next;
    };
    const Case cases[] = {
        {"nothing names it", false, false, "3"},
        {"a recharge names it", true, false, "4"},
        {"a check-in names it", false, true, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from freshly made files.
        recreate(kStudentLayout);
        recreate(kRechargeLayout);
        recreate(kCheckInLayout);
        add_students({student(1, "甲"), student(2, "乙"), student(3, "丙")});
        if (c.recharge) add_recharge(3);
        if (c.check_in) add_check_in(3);
        window = open();
        EXPECT_EQ(window->标签学号->text(), "4");

        choose_for_delete(2);
        dialogs.expect_information(kDeleted);
        click(window->按钮删除);
        EXPECT_EQ(window->标签学号->text(), QString::fromUtf8(c.next));

        // The next student gets that number, and with it no one else's hours.
        dialogs.expect_information(kAdded);
        fill_inputs("丁", 0);
        click(window->按钮添加);
        // The next added student takes exactly the number the label showed.
        EXPECT_EQ(student_rows().back().front(), c.next);
        EXPECT_TRUE(dialogs.done());
        // Closed so that the next case opens a new window on its new files.
        window->close_window();
    }
}

TEST_F(StudentChanges, DeletingAShownNumberTwiceInTheFileDeletesTheFirstRecord) {
    // Only a file changed by other means holds a number twice.
    add_students({student(7, "甲"), student(8, "乙"), student(7, "丙")});
    window = open();
    choose_for_delete(2);
    dialogs.expect_information(kDeleted);
    click(window->按钮删除);
    EXPECT_EQ(student_rows(), (Rows{{"8", "乙", "真", "", "", ""}, {"7", "丙", "真", "", "", ""}}));
}

TEST_F(StudentChanges, DeletingAStudentNoLongerInTheFileWarnsAndReloads) {
    add_students({student(10001, "张三"), student(10002, "李四")});
    window = open();
    // Removed by other means while the list shows it.
    {
        RecordStore store;
        ASSERT_TRUE(store.open_file("学生.edb"));
        ASSERT_TRUE(store.skip());
        ASSERT_TRUE(store.delete_record());
        ASSERT_TRUE(store.purge_deleted());
        store.close_file();
    }
    choose_for_delete(1);
    dialogs.expect_warning(kNotFound);
    // The missing student gives a warning and a reload, after which the list and the counters show
    // only 张三.
    click(window->按钮删除);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(list_column(window->超级列表框学生, 2), QStringList({"张三"}));
    EXPECT_EQ(counters(window), QStringList({"1", "1", "0"}));
}

TEST_F(StudentChanges, ADeleteThatWritesNothingSaysSo) {
    add_students({student(10001, "张三"), student(10002, "李四")});
    window = open();
    refuse_writes(data.path() / "学生.edb");
    choose_for_delete(0);
    // The failed delete names the file's shown path and leaves the list as it was.
    dialogs.expect_failed_write(kDeleteFailed, shown_path(data.path() / "学生.edb"));
    click(window->按钮删除);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(student_rows().size(), 2u);
    EXPECT_EQ(list_column(window->超级列表框学生, 2), QStringList({"张三", "李四"}));
}

TEST_F(StudentChanges, ARegisterThatCannotBeReadStopsAddAndDeleteWritingNothing) {
    add_students({student(10001, "张三")});
    window = open();
    // The row is selected before the file is spoiled, so the delete below gets as far as its
    // confirmation.
    click_row(window->超级列表框学生, 0);
    const std::string junk = "not a record file";
    data.remove("学生.edb");
    // Replaces the register with a file that is not a record file.
    std::ofstream(data.path() / "学生.edb") << junk;
    const Rows recharges = data.rows("充值.edb");
    const Rows check_ins = data.rows("打卡.edb");

    dialogs.expect_missing_file(kNoStudentFile);
    fill_inputs("李四", 1, "学校");
    // The unreadable register is reported as missing, and the typed inputs stay.
    click(window->按钮添加);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(inputs(), QStringList({"李四", "女", "学校", "", ""}));

    // The delete still asks first; only after the yes does it report the register missing, and
    // then it does not reload the list.
    dialogs.expect_confirmation("确定要删除学生 10001 张三 吗？", true).expect_missing_file(kNoStudentFile);
    click(window->按钮删除);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(list_column(window->超级列表框学生, 2), QStringList({"张三"}));  // not reloaded

    // The file is byte for byte the text written above, and the other two files are unchanged.
    std::ifstream in(data.path() / "学生.edb");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), junk);
    EXPECT_EQ(data.rows("充值.edb"), recharges);
    EXPECT_EQ(data.rows("打卡.edb"), check_ins);
}

// Enter in the last field of the form adds, through the button's checks; Enter in
// another field adds nothing.
TEST_F(StudentChanges, EnterInTheRemarkFieldAddsTheStudent) {
    window = open();
    fill_inputs("张三", -1, "第一中学");
    // Enter in the name field adds nothing; no dialog is expected for it.
    QTest::keyClick(window->编辑框姓名, Qt::Key_Return);
    dialogs.expect_warning(kMissingInput);
    // Enter in 备注 runs the add's checks, so the unchosen sex gives the missing-input warning and
    // nothing is written.
    QTest::keyClick(window->编辑框备注, Qt::Key_Return);
    EXPECT_TRUE(dialogs.done());
    EXPECT_TRUE(student_rows().empty());

    window->组合框性别->setCurrentIndex(0);
    // Enter in the school field adds nothing, even with every input now valid.
    QTest::keyClick(window->编辑框学校, Qt::Key_Return);
    EXPECT_TRUE(student_rows().empty());
    dialogs.expect_information(kAdded);
    QTest::keyClick(window->编辑框备注, Qt::Key_Return);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(student_rows(), (Rows{{"10001", "张三", "真", "第一中学", "", ""}}));
}

}  // namespace
}  // namespace qinghe::testing
