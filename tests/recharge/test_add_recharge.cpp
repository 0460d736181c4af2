// Booking a recharge with "充值": the stored record, the refusals, the failures and
// the hours box.
#include <QClipboard>
#include <QGuiApplication>

#include "recharge_fixture.h"

namespace qinghe::testing {
namespace {

// These are the exact texts of the boxes the window is expected to show.
const QString kDone = "充值成功！";
const QString kNoStudent = "请选择要充值的学生信息！";
const QString kNoSubject = "请选择要充值的学科！";
const QString kNoHours = "请输入要充值的课时数！";
const QString kBadHours = "请输入有效的课时数！";

// The students are 张三 and then 李四 (female), and the subjects 英语 and then 数学. The tests rely on 李四
// being row 1 of the student list and 英语 being index 0 of the picker.
struct AddRecharge : RechargeTest {
    void SetUp() override {
        RechargeTest::SetUp();
        add_student(10001, "张三");
        add_student(10002, "李四", false);
        add_subject("英语");
        add_subject("数学");
    }
    // The window with 李四 clicked.
    RechargeWindow* open_with_student() {
        RechargeWindow* window = open_window();
        click_row(window->超级列表框学生, 1);
        return window;
    }
    // Pasting puts the whole text into the box at once, past the per-key filter that typing goes
    // through. That lets letters or spaces reach the checks of "充值".
    static void paste(QLineEdit* box, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
};

// A plus and a minus recharge are covered. The minus one asks first, then takes a reason, and is
// booked as a correction that leaves 12 − 4 = 8.
TEST_F(AddRecharge, StoresTheShownStudentTheSubjectTheHoursAndTheClockLabelsTime) {
    RechargeWindow* window = open_with_student();
    // The label shows the time at opening; a recharge before the first tick stores it.
    fill_inputs(window, "数学", "12");
    dialogs.expect_information(kDone);
    click(window->按钮充值);

    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(data.rows("充值.edb"), (Rows{{"10002", "李四", "女", "2024年3月1日9时", "数学", "12", "0"}}));
    EXPECT_EQ(rows_of(window->超级列表框学科), (std::vector<QStringList>{{"1", "数学", "12", "0", "12"}}));
    EXPECT_EQ(totals(window), QStringList({"12", "0", "12"}));
    // A second recharge needs both inputs again.
    EXPECT_EQ(window->组合框学科->currentIndex(), -1);
    EXPECT_EQ(window->编辑框课时->text(), "");

    // Later recharges carry the time of the last tick.
    clock.set(make_datetime(2024, 3, 2, 14, 5, 9));
    // This waits until the label has ticked to the new clock time, since the recharge takes its
    // time from the label.
    QTRY_COMPARE(window->标签时间->text(), QString("2024年3月2日14时5分9秒"));
    fill_inputs(window, "数学", "-4");
    dialogs.expect_confirmation("将为 李四 减少 4 课时，确定吗？", true)
        .expect_input("减少课时", QString("退费两次课"))
        .expect_information(kDone);
    click(window->按钮充值);
    EXPECT_EQ(data.rows("充值.edb").back(),
              (std::vector<std::string>{"10002", "李四", "女", "2024年3月2日14时5分9秒", "数学", "-4", "0"}));
    EXPECT_EQ(rows_of(window->超级列表框学科), (std::vector<QStringList>{{"1", "数学", "8", "0", "8"}}));
    // The ledger keeps it as a correction, with its reason.
    const Rows ledger = data.rows("变更记录.edb");
    ASSERT_EQ(ledger.size(), 2u);
    EXPECT_EQ(ledger[1][2], "更正充值");
    EXPECT_EQ(ledger[1][6], "-4");
    EXPECT_EQ(ledger[1][7], "8");
    EXPECT_EQ(ledger[1][10], "退费两次课");
}

// Each case opens a fresh window and closes it, so no selection or text carries over. Every
// refusal shows one warning, writes nothing and keeps the subject and the hours text.
TEST_F(AddRecharge, RefusalsWriteNothingAndKeepTheInputs) {
    struct Case {
        const char* what;
        bool click_student;
        const char* subject;  // nullptr: none picked
        QString hours;
        bool pasted;
        QString warning;
    };
    // 2147483648 is one past the largest 32-bit value and can be typed, since it is only digits. 0
    // and −00 get the same warning as text that is no number.
    const Case cases[] = {
        {"no row selected", false, "英语", "5", false, kNoStudent},
        {"no subject", true, nullptr, "5", false, kNoSubject},
        {"no hours", true, "英语", "", false, kNoHours},
        {"hours that read as infinity", true, "英语", "1e400", true, kBadHours},
        {"hours beyond the 32-bit range", true, "英语", "2147483648", false, kBadHours},
        {"hours far below it", true, "英语", "-9000000000000000000", true, kBadHours},
        {"letters", true, "英语", "abc", true, kBadHours},
        {"a number with text after it", true, "英语", "3--", false, kBadHours},
        {"two numbers", true, "英语", "3 4", true, kBadHours},
        {"a minus alone", true, "英语", "-", false, kBadHours},
        {"a fraction", true, "英语", "1.5", true, kBadHours},
        {"an exponent", true, "英语", "2e3", true, kBadHours},
        {"full-width digits with a word", true, "英语", "１２节", true, kBadHours},
        {"spaces only", true, "英语", "   ", true, kBadHours},
        {"zero", true, "英语", "0", false, kBadHours},
        {"zero with a sign", true, "英语", "-00", false, kBadHours},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RechargeWindow* window = c.click_student ? open_with_student() : open_window();
        window->组合框学科->setCurrentIndex(c.subject ? window->组合框学科->findText(c.subject) : -1);
        // Texts with letters, dots, spaces or full-width characters must be pasted, because typing
        // drops those characters before the check.
        if (c.pasted)
            paste(window->编辑框课时, c.hours);
        else
            type_text(window->编辑框课时, c.hours);
        dialogs.expect_warning(c.warning);
        click(window->按钮充值);

        EXPECT_TRUE(dialogs.done());
        EXPECT_TRUE(data.rows("充值.edb").empty());
        EXPECT_EQ(window->组合框学科->currentText(), c.subject ? QString(c.subject) : QString());
        EXPECT_EQ(window->编辑框课时->text(), c.hours);
        window->close();
    }
}

// The search for 王 leaves no row, yet the labels still show 李四. The refusal shows that "充值" goes
// by the selected row, not by the labels.
TEST_F(AddRecharge, ASearchThatFindsNothingLeavesNoRowToRechargeFor) {
    RechargeWindow* window = open_with_student();
    type_text(window->编辑框关键字, "王");
    click(window->按钮查询);
    EXPECT_EQ(shown_student(window), QStringList({"10002", "李四", "女"}));

    fill_inputs(window, "英语", "5");
    dialogs.expect_warning(kNoStudent);
    click(window->按钮充值);
    EXPECT_TRUE(data.rows("充值.edb").empty());
}

TEST_F(AddRecharge, TheHoursGoToTheStudentTheKeyboardMovedTo) {
    // Replacing the register with an empty file leaves only the three students added next, in the
    // order 20001 to 20003.
    data.remove("学生.edb");  // a register of its own
    ASSERT_TRUE(create_record_file((data.path() / "学生.edb").string(), kStudentLayout));
    add_student(20001, "王梓涵", false);
    add_student(20002, "李浩然");
    add_student(20003, "张欣怡", false);
    add_recharge(20003, "英语", 4, 1);
    RechargeWindow* window = open_window();
    ReportList* list = window->超级列表框学生;
    click_row(list, 0);
    list->setFocus();
    // Two Down presses from row 0 reach row 2. The labels and balance follow the keyboard without
    // a click, and 张欣怡 shows 4 − 1 = 3.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->selected_row(), 2);
    EXPECT_EQ(shown_student(window), QStringList({"20003", "张欣怡", "女"}));
    EXPECT_EQ(totals(window), QStringList({"4", "1", "3"}));

    fill_inputs(window, "英语", "5");
    dialogs.expect_information(kDone);
    click(window->按钮充值);
    EXPECT_EQ(data.rows("充值.edb").back(),
              (std::vector<std::string>{"20003", "张欣怡", "女", "2024年3月1日9时", "英语", "5", "0"}));
    // The 5 hours join her earlier 4, giving 9 booked, 1 used and 8 left.
    EXPECT_EQ(totals(window), QStringList({"9", "1", "8"}));
}

TEST_F(AddRecharge, ARowWhoseStudentIsGoneChosenFirstNamesNoStudent) {
    // The window lists the register read at opening, 张三 and 李四. Replacing the file afterwards
    // leaves row 0 with a number no longer registered.
    RechargeWindow* window = open_window();
    data.remove("学生.edb");
    ASSERT_TRUE(create_record_file((data.path() / "学生.edb").string(), kStudentLayout));
    add_student(10002, "李四", false);  // 张三 of the first row is gone
    window->超级列表框学生->setFocus();
    // Down with no row selected selects row 0. Its student is not found, so the labels stay empty
    // and the recharge is refused with the inputs kept.
    QTest::keyClick(window->超级列表框学生, Qt::Key_Down);
    ASSERT_EQ(window->超级列表框学生->selected_row(), 0);
    ASSERT_EQ(shown_student(window), QStringList({"", "", ""}));

    fill_inputs(window, "英语", "5");
    dialogs.expect_warning(kNoStudent);
    click(window->按钮充值);
    EXPECT_TRUE(data.rows("充值.edb").empty());
    EXPECT_EQ(window->编辑框课时->text(), "5");
}

// Negative hours ask for confirmation, and positive hours ask only above 500, so 500 itself is
// booked at once. A declined question writes nothing and keeps both inputs.
TEST_F(AddRecharge, TakingHoursBackOrBookingMoreThanFiveHundredAsksFirst) {
    RechargeWindow* window = open_with_student();
    struct Case {
        QString hours;
        const char* question;  // nullptr: booked without asking
        bool ok;
        const char* stored;    // nullptr: nothing written
    };
    const Case cases[] = {
        {"-5", "将为 李四 减少 5 课时，确定吗？", false, nullptr},
        {"-5", "将为 李四 减少 5 课时，确定吗？", true, "-5"},
        {"-600", "将为 李四 减少 600 课时，确定吗？", true, "-600"},
        {"500", nullptr, true, "500"},
        {"501", "将为 李四 充值 501 课时，确定吗？", false, nullptr},
        {"2147483647", "将为 李四 充值 2147483647 课时，确定吗？", true, "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hours.toStdString());
        const size_t before = data.rows("充值.edb").size();
        fill_inputs(window, "英语", c.hours);
        // The boxes are expected in the order they appear: the question, then the reason for a
        // negative booking, then the success box.
        if (c.question) dialogs.expect_confirmation(c.question, c.ok);
        // Hours taken back need a reason.
        if (c.stored && c.hours.startsWith('-')) dialogs.expect_input("减少课时", QString("退费"));
        if (c.stored) dialogs.expect_information(kDone);
        click(window->按钮充值);
        EXPECT_TRUE(dialogs.done());
        if (c.stored) {
            EXPECT_EQ(data.rows("充值.edb").back()[5], c.stored);
            EXPECT_EQ(window->编辑框课时->text(), "");
        } else {
            EXPECT_EQ(data.rows("充值.edb").size(), before);
            EXPECT_EQ(window->组合框学科->currentText(), "英语");
            EXPECT_EQ(window->编辑框课时->text(), c.hours);
        }
    }
    // The hours booked add up beyond 32 bits: -5 - 600 + 500 + 2147483647.
    EXPECT_EQ(rows_of(window->超级列表框学科), (std::vector<QStringList>{{"1", "英语", "2147483542", "0", "2147483542"}}));

    // 2147483647 数学 hours plus the 3 written meanwhile, with 2 used, give 2147483650, 2 and
    // 2147483648. The totals add the 英语 row: 2147483542 + 2147483650 = 4294967192, and 2147483542
    // + 2147483648 = 4294967190.
    dialogs.expect_confirmation("将为 李四 充值 2147483647 课时，确定吗？", true).expect_information(kDone);
    fill_inputs(window, "数学", "2147483647");
    click(window->按钮充值);
    add_recharge(10002, "数学", 3, 2);  // check-ins meanwhile
    // Clicking the student again rereads the balances, which brings in the recharge written behind
    // the window.
    click_row(window->超级列表框学生, 1);
    EXPECT_EQ(rows_of(window->超级列表框学科), (std::vector<QStringList>{{"1", "英语", "2147483542", "0", "2147483542"},
                                                                      {"2", "数学", "2147483650", "2", "2147483648"}}));
    EXPECT_EQ(totals(window), QStringList({"4294967192", "2", "4294967190"}));
}

TEST_F(AddRecharge, WithoutTheRechargeFileNothingIsWrittenAndTheInputsStay) {
    add_recharge(10002, "英语", 10);
    RechargeWindow* window = open_with_student();
    data.remove("充值.edb");
    fill_inputs(window, "英语", "5");
    dialogs.expect_missing_file("没有找到充值数据库！");
    click(window->按钮充值);

    EXPECT_TRUE(dialogs.done());
    // The recharge does not recreate the file removed after opening. The totals still show the 10
    // hours read when 李四 was clicked.
    EXPECT_FALSE(std::filesystem::exists(data.path() / "充值.edb"));
    EXPECT_EQ(window->组合框学科->currentText(), "英语");
    EXPECT_EQ(window->编辑框课时->text(), "5");
    EXPECT_EQ(totals(window), QStringList({"10", "0", "10"}));
}

TEST_F(AddRecharge, AFailedWriteSaysSoKeepsTheInputsAndRefreshesTheBalances) {
    RechargeWindow* window = open_with_student();
    add_recharge(10002, "英语", 10, 1);  // written by a check-in meanwhile
    refuse_writes(data.path() / "充值.edb");
    fill_inputs(window, "英语", "5");
    dialogs.expect_failed_write("充值失败！", shown_path(data.path() / "充值.edb"));
    click(window->按钮充值);

    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(data.rows("充值.edb").size(), 1u);
    EXPECT_EQ(window->组合框学科->currentText(), "英语");
    EXPECT_EQ(window->编辑框课时->text(), "5");
    // After the failed write the balances are reread and show the one record in the file: 10
    // hours, 1 used, 9 left.
    EXPECT_EQ(rows_of(window->超级列表框学科), (std::vector<QStringList>{{"1", "英语", "10", "1", "9"}}));
}

// Typing keeps only ASCII digits and the minus, so "1a2.5 -3+ｅ４三" becomes "125-3". Pasted text
// stays as pasted and is read only when "充值" is pressed.
TEST_F(AddRecharge, TypingPutsInDigitsAndMinusOnlyWhilePastedWholeNumbersAreRead) {
    RechargeWindow* window = open_with_student();
    HoursBox* box = window->编辑框课时;
    type_text(box, "1a2.5 -3+ｅ４三");
    EXPECT_EQ(box->text(), "125-3");

    struct Case {
        QString pasted;
        const char* stored;
    };
    // These pasted texts are read as whole numbers despite surrounding spaces, full-width
    // characters, leading zeros or a plus. Together they store 12 + 3 + 7 + 4 = 26 hours.
    const Case cases[] = {
        {" 12 ", "12"},            // spaces around it are dropped
        {"\u3000３\u3000", "3"},  // full-width digits and spaces
        {"007", "7"},
        {"+4", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        // Index 0 is 英语, the first subject written in SetUp. Each booking clears the picker, so it
        // is set again in every round.
        window->组合框学科->setCurrentIndex(0);
        box->clear();
        paste(box, c.pasted);
        EXPECT_EQ(box->text(), c.pasted);
        dialogs.expect_information(kDone);
        click(window->按钮充值);
        EXPECT_EQ(data.rows("充值.edb").back()[5], c.stored);
    }
    EXPECT_EQ(rows_of(window->超级列表框学科), (std::vector<QStringList>{{"1", "英语", "26", "0", "26"}}));
}

// Enter in the hours box is the "充值" button: every refusal and question it has.
TEST_F(AddRecharge, EnterInTheHoursBoxGoesThroughTheButtonsChecks) {
    // Return and keypad Enter in the hours box both run the button's checks, starting with the
    // missing student while no row is selected.
    RechargeWindow* window = open_window();
    fill_inputs(window, "英语", "5");
    dialogs.expect_warning(kNoStudent);
    QTest::keyClick(window->编辑框课时, Qt::Key_Return);
    EXPECT_TRUE(dialogs.done());

    // The keyword box finds the student, the list takes him.
    type_text(window->编辑框关键字, "李");
    // Return in the keyword box runs the search, which leaves one row, 李四, to click.
    QTest::keyClick(window->编辑框关键字, Qt::Key_Return);
    ASSERT_EQ(rows_of(window->超级列表框学生).size(), 1u);
    click_row(window->超级列表框学生, 0);

    struct Case {
        const char* hours;
        QString warning;
    };
    for (const Case& c : {Case{"", kNoHours}, Case{"0", kBadHours}}) {
        SCOPED_TRACE(c.hours);
        fill_inputs(window, "英语", c.hours);
        dialogs.expect_warning(c.warning);
        QTest::keyClick(window->编辑框课时, Qt::Key_Enter);
        EXPECT_TRUE(dialogs.done());
    }
    fill_inputs(window, "英语", "-4");
    dialogs.expect_confirmation("将为 李四 减少 4 课时，确定吗？", false);
    QTest::keyClick(window->编辑框课时, Qt::Key_Return);
    EXPECT_TRUE(dialogs.done());
    EXPECT_TRUE(data.rows("充值.edb").empty());

    fill_inputs(window, "英语", "12");
    dialogs.expect_information(kDone);
    QTest::keyClick(window->编辑框课时, Qt::Key_Return);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(data.rows("充值.edb"), (Rows{{"10002", "李四", "女", "2024年3月1日9时", "英语", "12", "0"}}));
}

}  // namespace
}  // namespace qinghe::testing
