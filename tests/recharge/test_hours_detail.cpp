// "课时明细…" in the balance list: every ledger entry of the shown student and the
// row's subject, oldest first, with the running balance, whose last value is the
// balance the row shows; exportable like every list.
#include <QDialog>

#include "context_menu.h"
#include "recharge_fixture.h"
#include "store/desk_actions.h"

namespace qinghe::testing {
namespace {

TEST_F(RechargeTest, HoursDetailTracesTheRowsBalanceEntryByEntry) {
    add_student(10001, "张三");
    add_subject("英语");
    add_subject("数学");
    RechargeWindow* window = open_window();
    click_row(window->超级列表框学生, 0);
    for (const QString& hours : {QString("10"), QString("5")}) {
        fill_inputs(window, "英语", hours);
        dialogs.expect_information("充值成功！");
        click(window->按钮充值);
    }
    fill_inputs(window, "数学", "3");
    dialogs.expect_information("充值成功！");
    click(window->按钮充值);
    // A check-in at another desk, seen at the next click on the student.
    ASSERT_EQ(check_in({10001, "张三", "男", "英语", make_datetime(2024, 3, 1, 10)}), CheckInResult::CheckedIn);
    click_row(window->超级列表框学生, 0);
    ASSERT_EQ(rows_of(window->超级列表框学科)[0], (QStringList{"1", "英语", "15", "1", "14"}));

    choose_from_context_menu(window->超级列表框学科, 0, "课时明细");
    auto* detail = window->findChild<QDialog*>("课时明细");
    ASSERT_NE(detail, nullptr);
    auto* list = detail->findChild<ReportList*>("超级列表框明细");
    ASSERT_NE(list, nullptr);
    const std::vector<QStringList> rows = rows_of(list);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].mid(3, 2) + rows[0].mid(5, 1), (QStringList{"充值", "+10", "10"}));
    EXPECT_EQ(rows[1].mid(3, 3), (QStringList{"充值", "+5", "15"}));
    EXPECT_EQ(rows[2].mid(3, 3), (QStringList{"打卡", "-1", "14"}));
    EXPECT_EQ(rows[2][5], rows_of(window->超级列表框学科)[0][4]);
    EXPECT_NE(list->findChild<ExcelExport*>(), nullptr);
    detail->close();
}

}  // namespace
}  // namespace qinghe::testing
