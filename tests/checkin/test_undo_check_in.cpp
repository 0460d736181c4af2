// "撤销打卡…" on a roster row: only a row marked "已打卡" offers it; the reason is
// asked, the check-in removed and its hour given back, and the row and counters follow.
#include "checkin_fixture.h"
#include "context_menu.h"

namespace qinghe::testing {
namespace {

TEST_F(CheckInTest, AnUndoneCheckInClearsTheRowAndGivesTheHourBack) {
    recharge(8, "张三", "男", "英语", 10, 2);
    recharge(9, "李四", "女", "英语", 10, 0);
    open();
    start_class("英语");
    dialogs.expect_information(kCheckedIn);
    double_click_row(0);
    ASSERT_EQ(counters(), QStringList({"2", "1", "1"}));

    // A row without a check-in has nothing to undo.
    const QAction* offered = context_entry(window->超级列表框上课, 1, "撤销打卡");
    ASSERT_NE(offered, nullptr);
    EXPECT_FALSE(offered->isEnabled());
    close_context_menu(window->超级列表框上课);

    dialogs.expect_input("撤销打卡", QString("点错了")).expect_information("已撤销打卡，课时已退回！");
    choose_from_context_menu(window->超级列表框上课, 0, "撤销打卡");
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(roster(), (Rows{{"1", "8", "张三", "男", "英语", "", ""}, {"2", "9", "李四", "女", "英语", "", ""}}));
    EXPECT_EQ(counters(), QStringList({"2", "0", "2"}));
    EXPECT_TRUE(data.rows("打卡.edb").empty());
    EXPECT_EQ(data.rows("充值.edb")[0][6], "2");
    const Rows ledger = data.rows("变更记录.edb");
    ASSERT_EQ(ledger.size(), 2u);
    EXPECT_EQ(ledger[0][2], "打卡");
    EXPECT_EQ(ledger[1][2], "撤销打卡");
    EXPECT_EQ(ledger[1][10], "点错了");

    // The student can be checked in again the same day.
    dialogs.expect_information(kCheckedIn);
    double_click_row(0);
    EXPECT_EQ(counters(), QStringList({"2", "1", "1"}));
}

}  // namespace
}  // namespace qinghe::testing
