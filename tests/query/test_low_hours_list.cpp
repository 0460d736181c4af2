// "课时预警" on both stores: every student and subject with the desk's limit or fewer
// hours left, fewest first, with the last check-in and the last recharge.
#include <QTabWidget>

#include "both_stores.h"
#include "query_fixture.h"
#include "store/desk_preferences.h"
#include "ui/excel_export.h"
#include "ui/low_hours.h"

namespace qinghe::testing {
namespace {

// Hours left are worked out per student and subject as recharged minus used, summed over that
// pair's recharges. 乙's 英语 gives (5−5)+(5−2)=3, and 丙's gives 2−5=−3.
struct LowHoursList : OnBothStores<QueryWindowTest> {
    void SetUp() override {
        OnBothStores<QueryWindowTest>::SetUp();
        // If the store could not be set up, the base class has already failed the test, so no rows
        // are added.
        if (HasFatalFailure()) return;
        for (const char* subject : {"英语", "数学"}) data.add("学科.edb", SubjectRecord{subject}.values());
        const auto on = [](int month, int day, int hour = 10) { return make_datetime(2024, month, day, hour); };
        data.add("充值.edb", recharge(10001, "甲", "男", on(1, 5), "英语", 10, 8));   // 2 left
        data.add("充值.edb", recharge(10002, "乙", "女", on(1, 6), "英语", 5, 5));
        data.add("充值.edb", recharge(10002, "乙", "女", on(2, 7), "英语", 5, 2));    // 3 left
        data.add("充值.edb", recharge(10001, "甲", "男", on(1, 8), "数学", 4, 4));    // 0 left
        data.add("充值.edb", recharge(10003, "丙", "男", on(1, 9), "英语", 2, 5));    // -3 left
        data.add("充值.edb", recharge(10004, "丁", "女", on(1, 10), "英语", 20, 1));  // plenty
        data.add("充值.edb", recharge(10005, "戊", "男", on(1, 11), "数学", 3, 1));   // 2 left, never came
        data.add("打卡.edb", check_in(10001, "甲", "男", "英语", on(2, 1, 9)));
        data.add("打卡.edb", check_in(10001, "甲", "男", "英语", on(2, 20, 9)));
        data.add("打卡.edb", check_in(10001, "甲", "男", "数学", on(2, 3, 15)));
        // It is added after the 2-20 check-in, yet 2-20 is shown as the last. So "last" goes by
        // time, not by the order rows were stored.
        data.add("打卡.edb", check_in(10001, "甲", "男", "英语", on(2, 10, 9)));   // not the last
        data.add("打卡.edb", check_in(10003, "丙", "男", "英语", on(3, 1, 8)));
    }
    void set_limit(int limit) {
        std::string problem;
        // The limit is saved in the desk preferences. ASSERT stops the helper if saving fails.
        ASSERT_TRUE(save_desk_preferences({limit, ""}, problem)) << problem;
    }
    void open_tab() {
        open_window();
        window->选择夹1->setCurrentIndex(3);
    }
};

TEST_P(LowHoursList, ListsThePairsAtOrBelowTheLimitFewestHoursFirst) {
    open_tab();
    EXPECT_EQ(window->选择夹1->tabText(3), "课时预警");
    EXPECT_EQ(headers(window->超级列表框预警),
              (std::vector<std::string>{"序号", "学号", "姓名", "学科", "剩余", "最后打卡", "最后充值"}));
    // With no limit saved, 乙 (3 left) is left out while the pairs with 2 are listed. 戊 never
    // checked in, so the last check-in cell is empty. Times with zero minutes show only the hour.
    EXPECT_EQ(list_rows(window->超级列表框预警),
              (Rows{{"1", "10003", "丙", "英语", "-3", "2024年3月1日8时", "2024年1月9日10时"},
                    {"2", "10001", "甲", "数学", "0", "2024年2月3日15时", "2024年1月8日10时"},
                    {"3", "10001", "甲", "英语", "2", "2024年2月20日9时", "2024年1月5日10时"},
                    {"4", "10005", "戊", "数学", "2", "", "2024年1月11日10时"}}));
    for (int row = 0; row < window->超级列表框预警->row_count(); ++row)
        EXPECT_EQ(window->超级列表框预警->row_background(row), low_hours_colour());

    // A higher limit, then the list read again with the button.
    set_limit(3);
    // The saved limit takes effect once the button reads the list again, and 乙 joins at the end as
    // the pair with the most hours left.
    press(window->按钮预警刷新);
    EXPECT_EQ(column(window->超级列表框预警, 2), (std::vector<std::string>{"丙", "甲", "甲", "戊", "乙"}));
    EXPECT_EQ(caption(window->标签预警), "剩余课时不多于 3 课时的学生和学科，剩余最少的在前");

    // Off: nobody, and the tab says why.
    set_limit(0);
    press(window->按钮预警刷新);
    EXPECT_EQ(window->超级列表框预警->row_count(), 0);
    EXPECT_EQ(caption(window->标签预警), "课时不足提醒已关闭（在“系统设置”中设定）");
}

TEST_P(LowHoursList, ExportsLikeEveryList) {
    open_tab();
    ExcelExport* exporter = enable_excel_export(window->超级列表框预警, context, ExportedList::LowHours);
    EXPECT_EQ(exporter->subject(), "课时预警");
    const QString path = QString::fromStdString((data.path() / "预警.xlsx").string());
    // The file name carries the list's subject and today's date. The save dialog returns the path
    // inside the data folder.
    dialogs.expect_save_file(QString("课时预警-2024-03-01.xlsx"), path);
    dialogs.expect_information(QStringLiteral("导出成功！\n") + path);
    exporter->run();
    EXPECT_TRUE(dialogs.done());
    EXPECT_TRUE(std::filesystem::is_regular_file(path.toStdString()));
}

// Every test in this suite runs once against SQLite and once against PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Stores, LowHoursList, ::testing::Values(Backend::Sqlite, Backend::Postgres), backend_name);

}  // namespace
}  // namespace qinghe::testing
