// Checking in from the keyboard: a number typed or scanned into the roster, then
// Enter, checks the student in as a double-click on his row does; Esc forgets the
// number, then closes the window.
#include "checkin_fixture.h"

namespace qinghe::testing {
namespace {

const QString kHelpLine = "选择学科后点击上课，双击单条学生信息打卡。打卡状态显示是否打卡成功！";

struct CheckInByNumber : CheckInTest {
    void SetUp() override {
        CheckInTest::SetUp();
        recharge(8, "张三", "男", "英语", 10, 2);
        recharge(9, "李四", "女", "英语", 10, 0);
        recharge(98, "王五", "男", "英语", 10, 0);
        open();
        start_class("英语");
        ASSERT_EQ(counters(), QStringList({"3", "0", "3"}));
    }
    // A card scanner: the digits and Enter a millisecond apart, sent where the keyboard
    // focus would be.
    void scan(QWidget* to, const QString& digits) {
        QTest::keyClicks(to, digits, Qt::NoModifier, 1);
        QTest::keyClick(to, Qt::Key_Return, Qt::NoModifier, 1);
    }
    ReportList* list() const { return window->超级列表框上课; }
};

TEST_F(CheckInByNumber, AScannedNumberChecksInOnceThenIsRefusedAsADoubleClickIs) {
    EXPECT_EQ(window->focusWidget(), list()) << "the roster takes the focus once built";
    dialogs.expect_information(kCheckedIn);
    scan(list(), "9");
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(data.rows("打卡.edb"), (Rows{{"9", "李四", "女", "英语", "2024年3月1日9时"}}));
    EXPECT_EQ(roster()[1], (std::vector<std::string>{"2", "9", "李四", "女", "英语", "已打卡", "2024年3月1日9时"}));
    EXPECT_EQ(list()->selected_row(), 1);
    EXPECT_EQ(counters(), QStringList({"3", "1", "2"}));
    EXPECT_EQ(window->标签6->text(), kHelpLine);

    const Rows check_ins = data.rows("打卡.edb");
    const Rows recharges = data.rows("充值.edb");
    dialogs.expect_warning(kTwice);
    scan(list(), "9");
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(data.rows("打卡.edb"), check_ins);
    EXPECT_EQ(data.rows("充值.edb"), recharges);
}

TEST_F(CheckInByNumber, ANumberNotOnTheRosterIsRefusedAndChangesNothing) {
    const Rows recharges = data.rows("充值.edb");
    // 98 starts with 9 and 8 is on the roster: only the whole number counts.
    for (const QString number : {"99", "0", "980"}) {
        SCOPED_TRACE(number.toStdString());
        dialogs.expect_warning(number + " 不在本课名单中");
        scan(list(), number);
        EXPECT_TRUE(dialogs.done());
    }
    EXPECT_TRUE(data.rows("打卡.edb").empty());
    EXPECT_EQ(data.rows("充值.edb"), recharges);
    EXPECT_EQ(counters(), QStringList({"3", "0", "3"}));
}

// The digits select the row as they come and stand in the help line until Enter.
TEST_F(CheckInByNumber, TypedDigitsFindTheRowAndShowWhereTheHelpLineIs) {
    QTest::keyClick(list(), Qt::Key_9);
    EXPECT_EQ(window->标签6->text(), "学号：9");
    EXPECT_EQ(list()->selected_row(), 1);
    QTest::keyClick(list(), Qt::Key_8);
    EXPECT_EQ(window->标签6->text(), "学号：98");
    EXPECT_EQ(list()->selected_row(), 2);
    dialogs.expect_information(kCheckedIn);
    QTest::keyClick(list(), Qt::Key_Enter);
    EXPECT_EQ(data.rows("打卡.edb"), (Rows{{"98", "王五", "男", "英语", "2024年3月1日9时"}}));
    EXPECT_EQ(window->标签6->text(), kHelpLine);
}

TEST_F(CheckInByNumber, FullWidthDigitsLeadingZerosAndAFocusElsewhereStillCheckIn) {
    // A Chinese input method commits full-width digits.
    QInputMethodEvent commit;
    commit.setCommitString("０８");
    QApplication::sendEvent(list(), &commit);
    EXPECT_EQ(window->标签6->text(), "学号：08");
    dialogs.expect_information(kCheckedIn);
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_TRUE(dialogs.done());

    // The focus went to the button: the scanner's digits still reach the roster, and
    // its Enter does not start the class again.
    window->按钮上课->setFocus();
    dialogs.expect_information(kCheckedIn);
    scan(window->按钮上课, "98");
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(data.rows("打卡.edb"), (Rows{{"8", "张三", "男", "英语", "2024年3月1日9时"},
                                           {"98", "王五", "男", "英语", "2024年3月1日9时"}}));
    EXPECT_EQ(counters(), QStringList({"3", "2", "1"}));
}

// A name typed through the input method finds the row; Enter checks in the row found.
TEST_F(CheckInByNumber, ANameTypedFindsTheRowAndEnterChecksItIn) {
    QInputMethodEvent commit;
    commit.setCommitString("王");
    QApplication::sendEvent(list(), &commit);
    EXPECT_EQ(list()->selected_row(), 2);
    EXPECT_EQ(window->标签6->text(), "查找：王");
    dialogs.expect_information(kCheckedIn);
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(data.rows("打卡.edb"), (Rows{{"98", "王五", "男", "英语", "2024年3月1日9时"}}));
}

TEST_F(CheckInByNumber, EscForgetsTheNumberThenClosesTheWindow) {
    QTest::keyClicks(list(), "9");
    QTest::keyClick(list(), Qt::Key_Escape);
    EXPECT_EQ(window->标签6->text(), kHelpLine);
    EXPECT_FALSE(window->is_closing());
    // Enter with nothing typed checks nobody in.
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_TRUE(data.rows("打卡.edb").empty());
    QTest::keyClick(list(), Qt::Key_Escape);
    EXPECT_TRUE(window->is_closing());
    window = nullptr;
}

}  // namespace
}  // namespace qinghe::testing
