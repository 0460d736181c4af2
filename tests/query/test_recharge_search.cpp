// "充值记录": the recharge searches and the page total of the hours listed.
#include "query_fixture.h"

namespace qinghe::testing {
namespace {

// Three of the recharges fall on March 1 at its very first and very last seconds. 张三's first
// recharge has 3 hours used, which is never taken away from what the list shows.
struct RechargeSearch : QueryWindowTest {
    void SetUp() override {
        data.create_all();
        data.add("充值.edb", recharge(1001, "张三", "男", make_datetime(2024, 2, 29, 23, 59, 59), "语文", 10, 3));
        data.add("充值.edb", recharge(1002, "李四", "女", make_datetime(2024, 3, 1, 0, 0, 0), "数学", 2.5));
        data.add("充值.edb", recharge(1001, "张三", "男", make_datetime(2024, 3, 1, 12, 0, 0), "数学", 5));
        data.add("充值.edb", recharge(1002, "李四", "女", make_datetime(2024, 3, 1, 23, 59, 59), "数学", 2.5));
        data.add("充值.edb", recharge(1001, "张三", "男", make_datetime(2024, 3, 5, 8, 0, 0), "英语", 20));
        data.add("充值.edb", recharge(2003, "李小四", "男", make_datetime(2024, 3, 6, 8, 0, 0), "英语", 1.9));
        open_window();
    }
};

TEST_F(RechargeSearch, ByNumberListsEveryRechargeOfTheStudentWithItsHoursAndTheirTotal) {
    retype(window->编辑框充值学号, " 1001 ");
    press(window->按钮充值学号);
    // The hours column shows what was recharged, so 10 despite 3 used. The total is therefore
    // 10+5+20=35.
    EXPECT_EQ(list_rows(window->超级列表框充值),
              (Rows{{"1", "1001", "张三", "男", "语文", "10", "2024年2月29日23时59分59秒"},
                    {"2", "1001", "张三", "男", "数学", "5", "2024年3月1日12时"},
                    {"3", "1001", "张三", "男", "英语", "20", "2024年3月5日8时"}}));
    EXPECT_EQ(caption(window->标签充值合计), "35");
}

TEST_F(RechargeSearch, FractionalHoursAreDroppedRowByRow) {
    retype(window->编辑框充值学号, "1002");
    press(window->按钮充值学号);
    EXPECT_EQ(column(window->超级列表框充值, 5), (std::vector<std::string>{"2.5", "2.5"}));
    // 2.5+2.5 would make 5, but each row is cut to 2 before it is added, which gives 4.
    EXPECT_EQ(caption(window->标签充值合计), "4");

    // 2.5 -> 2, + 2.5 -> 4, + 1.9 -> 5.
    retype(window->编辑框充值姓名, "李");
    press(window->按钮充值姓名);
    EXPECT_EQ(column(window->超级列表框充值, 2), (std::vector<std::string>{"李四", "李四", "李小四"}));
    EXPECT_EQ(caption(window->标签充值合计), "5");
}

TEST_F(RechargeSearch, TheTotalOutgrowsThirtyTwoBits) {
    data.add("充值.edb", recharge(3001, "王梓涵", "女", make_datetime(2024, 3, 7, 8, 0, 0), "英语", 2147483647));
    data.add("充值.edb", recharge(3001, "王梓涵", "女", make_datetime(2024, 3, 8, 8, 0, 0), "英语", 2147483647));
    data.add("充值.edb", recharge(3001, "王梓涵", "女", make_datetime(2024, 3, 9, 8, 0, 0), "英语", 6));
    retype(window->编辑框充值学号, "3001");
    press(window->按钮充值学号);
    EXPECT_EQ(column(window->超级列表框充值, 5), (std::vector<std::string>{"2147483647", "2147483647", "6"}));
    // 2147483647+2147483647+6 = 4294967300, which is past the largest 32-bit integer. The total is
    // kept in a wider type and printed in full.
    EXPECT_EQ(caption(window->标签充值合计), "4294967300");
}

TEST_F(RechargeSearch, ByWholeDays) {
    // 日期框4 is the start and 日期框3 the end; moving 日期框4 past 日期框3 below is what gives start after
    // end.
    window->日期框4->setDate(QDate(2024, 3, 1));
    window->日期框3->setDate(QDate(2024, 3, 1));
    press(window->按钮充值时间);
    EXPECT_EQ(column(window->超级列表框充值, 6),
              (std::vector<std::string>{"2024年3月1日", "2024年3月1日12时", "2024年3月1日23时59分59秒"}));
    EXPECT_EQ(column(window->超级列表框充值, 0), (std::vector<std::string>{"1", "2", "3"}));
    // The three March 1 rows add 2+5+2: both 2.5s are cut before they are added.
    EXPECT_EQ(caption(window->标签充值合计), "9");

    // Start after end: nothing, and a total of 0.
    window->日期框4->setDate(QDate(2024, 3, 2));
    dialogs.expect_information(kNothingFound);
    press(window->按钮充值时间);
    EXPECT_EQ(window->超级列表框充值->row_count(), 0);
    // A search that finds nothing resets the total to 0, unlike a refused input or a missing file.
    EXPECT_EQ(caption(window->标签充值合计), "0");
}

TEST_F(RechargeSearch, RefusedInputLeavesRowsAndTotal) {
    retype(window->编辑框充值学号, "1001");
    press(window->按钮充值学号);
    const Rows before = list_rows(window->超级列表框充值);

    retype(window->编辑框充值学号, "  ");
    dialogs.expect_warning("请输入学号！");
    press(window->按钮充值学号);
    retype(window->编辑框充值姓名, " ");
    dialogs.expect_warning("请输入姓名！");
    press(window->按钮充值姓名);
    EXPECT_EQ(list_rows(window->超级列表框充值), before);
    EXPECT_EQ(caption(window->标签充值合计), "35");
}

TEST_F(RechargeSearch, AMissingFileEmptiesTheListButKeepsTheTotal) {
    retype(window->编辑框充值学号, "1001");
    press(window->按钮充值学号);
    data.remove("充值.edb");
    dialogs.expect_missing_file("没有找到充值数据库！");
    // The time button is pressed, not the number button, which shows that any recharge search
    // reports the missing file. The total of 35 from the earlier search stays.
    press(window->按钮充值时间);
    EXPECT_EQ(window->超级列表框充值->row_count(), 0);
    EXPECT_EQ(caption(window->标签充值合计), "35");
}

}  // namespace
}  // namespace qinghe::testing
