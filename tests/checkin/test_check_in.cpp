// Checking a student in by double-clicking his roster row: the check-in record, the
// hour charged in the same commit, the refusals, and the record files after each.
#include "checkin/checkin_records.h"
#include "checkin_fixture.h"

namespace qinghe::testing {
namespace {

constexpr size_t kUsed = 6;  // 已用 in the rows of 充值.edb

struct CheckIn : CheckInTest {
    // Starts a case afresh: both files empty again, no window open.
    void renew_files() {
        if (window) window->close_window();
        window = nullptr;
        for (const RecordLayout* layout : {&kCheckInLayout, &kRechargeLayout}) {
            data.remove(std::string(layout->file_name));
            ASSERT_TRUE(create_record_file((data.path() / std::string(layout->file_name)).string(), *layout));
        }
    }
    std::vector<std::string> used_column() {
        std::vector<std::string> used;
        for (const auto& row : data.rows("充值.edb")) used.push_back(row[kUsed]);
        return used;
    }
};

TEST_F(CheckIn, DoubleClickWritesTheRecordChargesAnHourAndMarksTheRow) {
    recharge(8, "张三", "男", "英语", 10, 2);
    recharge(9, "李四", "女", "英语", 10, 2.5);
    recharge(10, "王五", "男", "英语", 10, 0);
    open();
    start_class("英语");
    ASSERT_EQ(counters(), QStringList({"3", "0", "3"}));

    dialogs.expect_information(kCheckedIn);
    double_click_row(0);
    clock.set(today_at(9, 15, 30));
    window->show_time();
    dialogs.expect_information(kCheckedIn);
    double_click_row(1);

    EXPECT_EQ(data.rows("打卡.edb"), (Rows{{"8", "张三", "男", "英语", "2024年3月1日9时"},
                                           {"9", "李四", "女", "英语", "2024年3月1日9时15分30秒"}}));
    EXPECT_EQ(used_column(), (std::vector<std::string>{"3", "3.5", "0"}));
    EXPECT_EQ(roster(), (Rows{{"1", "8", "张三", "男", "英语", "已打卡", "2024年3月1日9时"},
                              {"2", "9", "李四", "女", "英语", "已打卡", "2024年3月1日9时15分30秒"},
                              {"3", "10", "王五", "男", "英语", "", ""}}));
    EXPECT_EQ(counters(), QStringList({"3", "2", "1"}));
}

TEST_F(CheckIn, SecondDoubleClickIsRefusedAndChangesNoFile) {
    recharge(8, "张三", "男", "英语", 10, 2);
    open();
    start_class("英语");
    dialogs.expect_information(kCheckedIn);
    double_click_row(0);
    const Rows check_ins = data.rows("打卡.edb");
    const Rows recharges = data.rows("充值.edb");

    // Even past midnight: the row says it was checked in until the roster is rebuilt.
    clock.set(make_datetime(2024, 3, 2, 8, 0, 0));
    window->show_time();
    dialogs.expect_warning(kTwice);
    double_click_row(0);
    EXPECT_EQ(data.rows("打卡.edb"), check_ins);
    EXPECT_EQ(data.rows("充值.edb"), recharges);

    // After a rebuild the student checks in for the new day.
    start_class("英语");
    dialogs.expect_information(kCheckedIn);
    double_click_row(0);
    EXPECT_EQ(data.rows("打卡.edb").size(), 2u);
    EXPECT_EQ(used_column(), std::vector<std::string>{"4"});
}

// Another copy of the program on the same folder (or another desk) checked the
// student in after this roster was built: the check-in itself refuses the second one
// of the day, and the row then shows the check-in that was found.
TEST_F(CheckIn, ACheckInMadeElsewhereThatDayIsRefusedByTheCheckInItself) {
    recharge(8, "张三", "男", "英语", 10, 2);
    recharge(8, "张三", "男", "数学", 10, 0);
    open();
    start_class("英语");
    ASSERT_EQ(roster()[0][5], "");
    ASSERT_EQ(check_in(CheckInRecord{8, "张三", "男", "英语", today_at(8, 55)}), CheckInResult::CheckedIn);
    const Rows check_ins = data.rows("打卡.edb");
    const Rows recharges = data.rows("充值.edb");

    dialogs.expect_warning(kTwice);
    double_click_row(0);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(data.rows("打卡.edb"), check_ins);
    EXPECT_EQ(data.rows("充值.edb"), recharges);
    EXPECT_EQ(roster()[0][5], "已打卡");
    EXPECT_EQ(roster()[0][6], "2024年3月1日8时55分");
    EXPECT_EQ(counters(), QStringList({"1", "1", "0"}));

    // Another subject, or another day, is no second check-in.
    EXPECT_EQ(check_in(CheckInRecord{8, "张三", "男", "数学", today_at(9)}), CheckInResult::CheckedIn);
    EXPECT_EQ(check_in(CheckInRecord{8, "张三", "男", "英语", make_datetime(2024, 3, 2, 8, 0, 0)}),
              CheckInResult::CheckedIn);
    EXPECT_EQ(data.rows("打卡.edb").size(), 3u);
}

TEST_F(CheckIn, APickerChangedSinceTheRosterStillChargesTheRowsSubjectAndRefusesTwice) {
    recharge(8, "张三", "男", "数学", 10, 0);
    recharge(8, "张三", "男", "英语", 10, 0);
    open();
    start_class("英语");
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "picker emptied" : "picker on another subject");
        if (emptied) window->fill_subject_picker();
        else pick("数学");
        if (emptied) {
            dialogs.expect_warning(kTwice);
            double_click_row(0);
        } else {
            dialogs.expect_information(kCheckedIn);
            double_click_row(0);
        }
        EXPECT_EQ(data.rows("打卡.edb"), (Rows{{"8", "张三", "男", "英语", "2024年3月1日9时"}}));
        EXPECT_EQ(used_column(), (std::vector<std::string>{"0", "1"}));
        EXPECT_EQ(roster(), (Rows{{"1", "8", "张三", "男", "英语", "已打卡", "2024年3月1日9时"}}));
        EXPECT_EQ(counters(), QStringList({"1", "1", "0"}));
    }
    pick("数学");
    dialogs.expect_warning(kTwice);
    double_click_row(0);
    EXPECT_EQ(data.rows("打卡.edb").size(), 1u);
}

TEST_F(CheckIn, StudentNumberMatchesWithinTheTolerance) {
    recharge(7.00000001, "近七", "男", "英语", 10, 1);
    recharge(7.001, "不是七", "男", "数学", 10, 1);
    open();
    for (const char* subject : {"英语", "数学"}) {
        start_class(subject);
        ASSERT_EQ(roster().size(), 1u);
        EXPECT_EQ(roster()[0][1], "7");
        dialogs.expect_information(kCheckedIn);
        double_click_row(0);
    }
    // Both check-ins are written; only the record within 1e-7 of 7 is charged.
    EXPECT_EQ(data.rows("打卡.edb").size(), 2u);
    EXPECT_EQ(used_column(), (std::vector<std::string>{"2", "1"}));
}

TEST_F(CheckIn, MissingCheckInFileWritesAndChargesNothing) {
    recharge(8, "张三", "男", "英语", 10, 2);
    open();
    start_class("英语");
    break_file(data.path() / "打卡.edb");
    dialogs.expect_missing_file(kNoCheckInFile);
    double_click_row(0);
    EXPECT_EQ(used_column(), std::vector<std::string>{"2"});
    EXPECT_EQ(roster()[0][5], "");
    EXPECT_EQ(counters(), QStringList({"1", "0", "1"}));
}

TEST_F(CheckIn, MissingRechargeFileKeepsTheRecordAndStillMarksTheRow) {
    recharge(8, "张三", "男", "英语", 10, 2);
    open();
    start_class("英语");
    data.remove("充值.edb");
    dialogs.expect_information(kCheckedIn);
    dialogs.expect_missing_file(kNoRechargeFile);
    double_click_row(0);
    EXPECT_EQ(data.rows("打卡.edb"), (Rows{{"8", "张三", "男", "英语", "2024年3月1日9时"}}));
    EXPECT_EQ(roster()[0][5], "已打卡");
    EXPECT_EQ(counters(), QStringList({"1", "1", "0"}));
}

// A write refused in either file: the check-in is one commit, so neither file changes.
TEST_F(CheckIn, AFailedWriteChangesNeitherFile) {
    for (const char* refusing : {"打卡.edb", "充值.edb"}) {
        SCOPED_TRACE(refusing);
        renew_files();
        recharge(8, "张三", "男", "英语", 10, 2);
        open();
        start_class("英语");
        refuse_writes(data.path() / refusing);
        // The box names the file whose write was refused.
        dialogs.expect_failed_write(kCheckInFailed, shown_path(data.path() / refusing));
        double_click_row(0);
        EXPECT_EQ(data.rows("打卡.edb"), Rows{});
        EXPECT_EQ(used_column(), std::vector<std::string>{"2"});
        EXPECT_EQ(roster()[0][5], "");
        EXPECT_EQ(counters(), QStringList({"1", "0", "1"}));
    }
}

TEST_F(CheckIn, DoubleClickBelowTheRowsDoesNothing) {
    recharge(8, "张三", "男", "英语", 10, 2);
    open();
    start_class("英语");
    ReportList* list = window->超级列表框上课;
    list->set_selected_row(-1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->viewport()->height() - 5));
    EXPECT_EQ(data.rows("打卡.edb"), Rows{});
    EXPECT_EQ(used_column(), std::vector<std::string>{"2"});
}

// Which of a student's recharge records of the subject receives the hour: the first
// with hours left, else the first. Other students and subjects are never charged.
TEST_F(CheckIn, TheHourGoesToTheFirstRecordWithHoursLeft) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> records;  // 课时, 已用 of student 8, 英语
        std::vector<std::string> used_after;             // 已用 of every record, the others' last
    };
    const Case cases[] = {
        {"first used up, second open", {{10, 10}, {5, 0}}, {"10", "1", "0", "0"}},
        {"both open", {{3, 1}, {5, 0}}, {"2", "0", "0", "0"}},
        {"all used up", {{2, 2}, {1, 1}}, {"3", "1", "0", "0"}},
        {"used within the tolerance of the hours", {{2, 2 - 5e-8}, {4, 0}}, {"1.99999995", "1", "0", "0"}},
        {"no record of the student", {}, {"0", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew_files();
        for (const auto& [hours, used] : c.records) recharge(8, "张三", "男", "英语", hours, used);
        recharge(9, "李四", "女", "英语", 10, 0);
        recharge(8, "张三", "男", "数学", 10, 0);
        const CheckInRecord record{8, "张三", "男", "英语", today_at(9)};
        ASSERT_EQ(check_in(record), CheckInResult::CheckedIn);
        EXPECT_EQ(used_column(), c.used_after);
        EXPECT_EQ(data.rows("打卡.edb"), (Rows{{"8", "张三", "男", "英语", "2024年3月1日9时"}}));
    }
}

}  // namespace
}  // namespace qinghe::testing
