// Corrections from the query window's record lists: "撤销打卡…" on a check-in row and
// "更正充值…" on a recharge row, each asking its reason, writing the records and the
// ledger together, and searching again.
#include "context_menu.h"
#include "query_fixture.h"

namespace qinghe::testing {
namespace {

// One recharge of 10 hours with 1 used and one check-in for the same student and subject, so
// undoing the check-in can be traced to the used hours.
struct RecordCorrections : QueryWindowTest {
    void SetUp() override {
        data.create_all();
        data.add("充值.edb", recharge(10001, "张三", "男", make_datetime(2024, 2, 1, 10), "数学", 10, 1));
        data.add("打卡.edb", check_in(10001, "张三", "男", "数学", make_datetime(2024, 2, 20, 9)));
        open_window();
    }
    void search_check_ins() {
        retype(window->编辑框学号, "10001");
        press(window->按钮打卡学号);
    }
    void search_recharges() {
        window->选择夹1->setCurrentIndex(1);
        retype(window->编辑框充值学号, "10001");
        press(window->按钮充值学号);
    }
    std::vector<std::string> ledger_actions() {
        std::vector<std::string> actions;
        // Ledger columns 2, 6 and 10 are joined with spaces; the expectations below read them as
        // action, change in hours and reason.
        for (const auto& row : data.rows("变更记录.edb")) actions.push_back(row[2] + " " + row[6] + " " + row[10]);
        return actions;
    }
};

TEST_F(RecordCorrections, AnUndoneCheckInGivesItsHourBackAndLeavesTheList) {
    search_check_ins();
    ASSERT_EQ(window->超级列表框打卡->row_count(), 1);

    // A reason of spaces is no reason: nothing is written.
    dialogs.expect_input("撤销打卡", QString("  ")).expect_warning("请输入原因！");
    choose_from_context_menu(window->超级列表框打卡, 0, "撤销打卡");
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(data.rows("打卡.edb").size(), 1u);
    // Cancel writes nothing either.
    dialogs.expect_input("撤销打卡", std::nullopt);
    choose_from_context_menu(window->超级列表框打卡, 0, "撤销打卡");
    EXPECT_TRUE(dialogs.done());

    // After the undo the search runs again, finds no check-in left, and so the "nothing found" box
    // follows the success box.
    dialogs.expect_input("撤销打卡", QString("点错了学生"))
        .expect_information("已撤销打卡，课时已退回！")
        .expect_information(kNothingFound);
    choose_from_context_menu(window->超级列表框打卡, 0, "撤销打卡");
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(window->超级列表框打卡->row_count(), 0);
    EXPECT_TRUE(data.rows("打卡.edb").empty());
    // Column 6 of the recharge is its used hours: the one hour the undone check-in took goes back,
    // 1 → 0.
    EXPECT_EQ(data.rows("充值.edb")[0][6], "0");
    EXPECT_EQ(ledger_actions(), (std::vector<std::string>{"撤销打卡 1 点错了学生"}));
}

TEST_F(RecordCorrections, ARechargeIsCorrectedButNeverBelowWhatIsUsed) {
    search_recharges();
    ASSERT_EQ(window->超级列表框充值->row_count(), 1);

    // Both the new hours and the reason are asked before the check, so the warning comes after the
    // reason. 0 is below the 1 hour used, and the stored 10 is unchanged.
    dialogs.expect_input("更正充值", QString("0"))
        .expect_input("更正充值", QString("作废"))
        .expect_warning("课时不能少于已用的课时！");
    choose_from_context_menu(window->超级列表框充值, 0, "更正充值");
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(data.rows("充值.edb")[0][5], "10");

    // 1 equals the hours used and is accepted, because only an amount below what is used is
    // refused.
    dialogs.expect_input("更正充值", QString("1")).expect_input("更正充值", QString("多打了一个零")).expect_information("充值已更正！");
    choose_from_context_menu(window->超级列表框充值, 0, "更正充值");
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(data.rows("充值.edb")[0][5], "1");
    EXPECT_EQ(column(window->超级列表框充值, 5), (std::vector<std::string>{"1"}));
    EXPECT_EQ(caption(window->标签充值合计), "1");
    // The ledger records the change as new minus old: 1 − 10 = −9.
    EXPECT_EQ(ledger_actions(), (std::vector<std::string>{"更正充值 -9 多打了一个零"}));
}

}  // namespace
}  // namespace qinghe::testing
