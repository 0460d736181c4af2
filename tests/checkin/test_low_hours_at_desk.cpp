// Low hours at the desk, on both stores: the roster marks a student with the desk's
// limit or fewer hours left in the subject, a check-in that leaves that few says how
// many remain, and a number typed for a student whose hours ran out says why he is
// not on the roster.
#include "both_stores.h"
#include "checkin_fixture.h"
#include "store/desk_preferences.h"
#include "ui/low_hours.h"

namespace qinghe::testing {
namespace {

struct LowHoursAtDesk : OnBothStores<CheckInTest> {
    void SetUp() override {
        OnBothStores<CheckInTest>::SetUp();
        if (HasFatalFailure()) return;
        for (const char* subject : {"英语", "数学"}) data.add("学科.edb", SubjectRecord{subject}.values());
        recharge(10001, "甲", "男", "英语", 10, 8);   // 2 left
        recharge(10002, "乙", "女", "英语", 5, 5);    // spent, but
        recharge(10002, "乙", "女", "英语", 5, 2);    // 3 left over both
        recharge(10003, "丙", "男", "英语", 1, 0);    // 1 left
        recharge(10004, "丁", "女", "英语", 4, 4);    // ran out
        recharge(10004, "丁", "女", "数学", 9, 0);
        recharge(10005, "戊", "男", "英语", 30, 3);   // plenty
    }
    void set_limit(int limit) {
        std::string problem;
        ASSERT_TRUE(save_desk_preferences({limit, ""}, problem)) << problem;
    }
    // Per roster row: its number, and its tooltip when the row is in the warning colour.
    std::vector<std::pair<std::string, std::string>> marks() const {
        std::vector<std::pair<std::string, std::string>> shown;
        const ReportList* list = window->超级列表框上课;
        for (int row = 0; row < list->row_count(); ++row) {
            const QColor colour = list->row_background(row);
            EXPECT_TRUE(!colour.isValid() || colour == low_hours_colour());
            shown.emplace_back(list->cell(row, kNumber).toStdString(),
                               colour.isValid() ? list->row_tooltip(row).toStdString() : "");
        }
        return shown;
    }
    void scan(const QString& digits) {
        QTest::keyClicks(window->超级列表框上课, digits, Qt::NoModifier, 1);
        QTest::keyClick(window->超级列表框上课, Qt::Key_Return, Qt::NoModifier, 1);
    }
    static constexpr int kNumber = CheckInWindow::kNumber;
};

using Marks = std::vector<std::pair<std::string, std::string>>;

TEST_P(LowHoursAtDesk, TheRosterMarksStudentsWithTheLimitOrFewerHoursLeft) {
    open();
    // No settings file: the limit is 2.
    start_class("英语");
    EXPECT_EQ(marks(), (Marks{{"10001", "剩余 2 课时"}, {"10002", ""}, {"10003", "剩余 1 课时"}, {"10005", ""}}));

    set_limit(3);
    click(window->按钮上课);
    EXPECT_EQ(marks(), (Marks{{"10001", "剩余 2 课时"}, {"10002", "剩余 3 课时"}, {"10003", "剩余 1 课时"},
                              {"10005", ""}}));

    set_limit(0);  // off
    click(window->按钮上课);
    EXPECT_EQ(marks(), (Marks{{"10001", ""}, {"10002", ""}, {"10003", ""}, {"10005", ""}}));
    // What the rows show stays as it was.
    EXPECT_EQ(roster()[0], (std::vector<std::string>{"1", "10001", "甲", "男", "英语", "", ""}));
}

TEST_P(LowHoursAtDesk, ACheckInThatLeavesFewHoursSaysHowManyRemain) {
    open();
    start_class("英语");
    // 乙 has 3: 2 are left after the class, which is the limit.
    dialogs.expect_information("打卡成功！\n乙 的 英语 还剩 2 课时");
    double_click_row(1);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(marks()[1], (std::pair<std::string, std::string>{"10002", "剩余 2 课时"}));
    // 戊 has plenty: the plain message.
    dialogs.expect_information(kCheckedIn);
    double_click_row(3);
    EXPECT_TRUE(dialogs.done());
    // 丙's last hour: 0 left.
    dialogs.expect_information("打卡成功！\n丙 的 英语 还剩 0 课时");
    double_click_row(2);
    EXPECT_TRUE(dialogs.done());

    // With the warnings off, no second line.
    set_limit(0);
    dialogs.expect_information(kCheckedIn);
    double_click_row(0);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(data.rows("打卡.edb").size(), 4u);
}

TEST_P(LowHoursAtDesk, ANumberWhoseHoursRanOutSaysWhyItIsNotOnTheRoster) {
    open();
    start_class("英语");
    ASSERT_EQ(counters(), QStringList({"4", "0", "4"}));
    const Rows recharges = data.rows("充值.edb");
    dialogs.expect_warning("丁 的 英语 课时已用完，请先充值");
    scan("10004");
    EXPECT_TRUE(dialogs.done());
    // Nobody with that number has ever had hours of the subject: the plain refusal.
    dialogs.expect_warning("10009 不在本课名单中");
    scan("10009");
    EXPECT_TRUE(dialogs.done());
    EXPECT_TRUE(data.rows("打卡.edb").empty());
    EXPECT_EQ(data.rows("充值.edb"), recharges);

    // In 数学 丁 still has hours: on the roster and checked in as ever.
    pick("数学");
    click(window->按钮上课);
    dialogs.expect_information(kCheckedIn);
    scan("10004");
    EXPECT_TRUE(dialogs.done());
}

INSTANTIATE_TEST_SUITE_P(Stores, LowHoursAtDesk, ::testing::Values(Backend::Sqlite, Backend::Postgres), backend_name);

}  // namespace
}  // namespace qinghe::testing
