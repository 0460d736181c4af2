// The check-in window's layout, clock and roster: who is listed, who is marked as
// checked in today, and the counters.
#include <QFrame>
#include <QHeaderView>
#include <QTimer>

#include "ui/excel_export.h"
#include "checkin_fixture.h"
#include "ui/subject_picker.h"

namespace qinghe::testing {
namespace {

using ClassRoster = CheckInTest;

TEST_F(ClassRoster, OpensWithItsLayoutTheTimeShownAndNothingPicked) {
    open();
    // The roster offers its export in the context menu.
    ASSERT_NE(window->超级列表框上课->findChild<ExcelExport*>(), nullptr);
    EXPECT_EQ(window->超级列表框上课->findChild<ExcelExport*>()->subject(), QStringLiteral("上课名单"));
    expect_placed(window, {
        {"外形框1", "CheckInWindow", {10, 7, 780, 63}},
        {"标签5", "外形框1", {40, 21, 91, 25}, "当前日期："},
        {"标签4", "外形框1", {379, 21, 88, 25}, "当前学科："},
        {"组合框学科", "外形框1", {470, 22, 185, 24}},
        {"按钮上课", "外形框1", {672, 21, 80, 25}},
        {"标签6", "CheckInWindow", {10, 72, 780, 25}, "选择学科后点击上课，双击单条学生信息打卡。打卡状态显示是否打卡成功！"},
        {"超级列表框上课", "CheckInWindow", {10, 99, 780, 565}},
        {"标签1", "CheckInWindow", {21, 668, 146, 22}, "当前学科学生总数："},
        {"标签总数", "CheckInWindow", {169, 668, 70, 22}, "0"},
        {"标签10", "CheckInWindow", {250, 668, 16, 22}, "人"},
        {"标签2", "CheckInWindow", {321, 668, 96, 22}, "已打卡人数："},
        {"标签已打卡", "CheckInWindow", {421, 668, 70, 22}, "0"},
        {"标签11", "CheckInWindow", {500, 668, 24, 22}, "人"},
        {"标签3", "CheckInWindow", {579, 668, 96, 22}, "未打卡人数："},
        {"标签未打卡", "CheckInWindow", {677, 668, 70, 22}, "0"},
        {"标签12", "CheckInWindow", {755, 668, 16, 22}, "人"},
    });
    EXPECT_EQ(window->按钮上课->text(), "上 课");
    EXPECT_EQ(window->标签时间->parentWidget(), window->外形框1);
    EXPECT_EQ(window->标签时间->geometry(), QRect(129, 21, 224, 24));
    EXPECT_EQ(window->size(), QSize(800, 700));
    EXPECT_EQ(window->pos(), QPoint(60, 122));

    // Columns: title, width, alignment.
    ReportModel* model = window->超级列表框上课->report_model();
    const QStringList titles{"序号", "识别学号", "姓名", "性别", "学科", "打卡状态", "打卡时间"};
    const int widths[] = {50, 90, 90, 50, 210, 100, 300};
    const Qt::Alignment aligned[] = {Qt::AlignLeft,    Qt::AlignLeft,    Qt::AlignLeft, Qt::AlignHCenter,
                                     Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft};
    ASSERT_EQ(model->columnCount(), 7);
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles[c]);
        EXPECT_EQ(window->超级列表框上课->header()->sectionSize(c), widths[c]);
        const auto alignment = Qt::Alignment(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, aligned[c]) << c;
    }

    // The clock label is written at once, and the picker holds the catalogue with
    // nothing picked.
    EXPECT_EQ(window->标签时间->text(), "2024年3月1日9时");
    EXPECT_EQ(item_texts(window->组合框学科), QStringList({"英语", "数学", "英语 "}));
    EXPECT_EQ(window->组合框学科->currentIndex(), -1);
    EXPECT_EQ(window->超级列表框上课->row_count(), 0);
}

TEST_F(ClassRoster, TheClockLabelFollowsTheClockEverySecond) {
    open();
    EXPECT_EQ(window->时钟1->interval(), 1000);
    EXPECT_TRUE(window->时钟1->isActive());
    clock.set(make_datetime(2024, 3, 1, 9, 0, 5));
    QTRY_COMPARE_WITH_TIMEOUT(window->标签时间->text(), QString("2024年3月1日9时0分5秒"), 5000);
}

TEST_F(ClassRoster, NoSubjectPickedWarnsAndKeepsTheRoster) {
    recharge(1, "张三", "男", "英语", 10);
    open();
    start_class("英语");
    const Rows before = roster();
    ASSERT_EQ(before.size(), 1u);
    window->fill_subject_picker();  // as the settings window does: no selection afterwards
    dialogs.expect_warning("请选择需要上课的学科！");
    click(window->按钮上课);
    EXPECT_EQ(roster(), before);
    EXPECT_EQ(counters(), QStringList({"1", "0", "1"}));
}

TEST_F(ClassRoster, EmptyRosterCountsZero) {
    open();
    start_class("英语");
    EXPECT_EQ(roster(), Rows{});
    EXPECT_EQ(counters(), QStringList({"0", "0", "0"}));

    // A subject without hours left empties a roster that had rows.
    recharge(1, "张三", "男", "英语", 10);
    recharge(2, "李四", "女", "数学", 4, 4);
    start_class("英语");
    ASSERT_EQ(roster().size(), 1u);
    start_class("数学");
    EXPECT_EQ(roster(), Rows{});
    EXPECT_EQ(counters(), QStringList({"0", "0", "0"}));
}

TEST_F(ClassRoster, ListsEachStudentWithHoursLeftOnceAtHisFirstRecordWithHours) {
    recharge(1, "用完的旧名", "男", "英语", 10, 10);  // used up: not this record's name or place
    recharge(2, "王二", "女", "英语", 5, 5);           // 已用 equal to 课时: not listed
    recharge(3, "一小时", "男", "英语", 5, 4);         // one hour below: listed
    recharge(1, "新名", "男", "英语", 5, 0);           // student 1's first record with hours
    recharge(4, "数学生", "女", "数学", 5, 0);         // another subject
    recharge(5, "带空格", "女", "英语 ", 5, 0);        // a subject differing by a trailing space
    recharge(3, "二次", "女", "英语", 9, 0);           // student 3 again: listed once, first name kept
    recharge(6, "分数", "男", "英语", 2.5, 2.5 - 5e-8);  // within 1e-7 of 课时: not below
    recharge(7.00000001, "近七", "男", "英语", 2.5, 1.5);  // listed as 7
    recharge(7, "七", "男", "英语", 3, 0);                 // the same student within 1e-7
    open();
    start_class("英语");
    EXPECT_EQ(roster(), (Rows{{"1", "3", "一小时", "男", "英语", "", ""},
                              {"2", "1", "新名", "男", "英语", "", ""},
                              {"3", "7", "近七", "男", "英语", "", ""}}));
    EXPECT_EQ(counters(), QStringList({"3", "0", "3"}));

    start_class("英语 ");
    EXPECT_EQ(roster(), (Rows{{"1", "5", "带空格", "女", "英语 ", "", ""}}));
}

TEST_F(ClassRoster, MarksTodaysCheckInsOfTheRowsSubjectWithTheLastTime) {
    for (int n = 1; n <= 3; ++n) recharge(n, "学生", "男", "英语", 10);
    check_in_record(1, "学生", "男", "英语", make_datetime(2024, 2, 29, 23, 59, 59));  // yesterday
    check_in_record(2, "学生", "男", "英语", today_at(8, 0, 5));
    check_in_record(2, "学生", "男", "英语", today_at(3, 4, 5));  // later in the file: shown
    check_in_record(3, "学生", "男", "数学", today_at(8));         // another subject
    check_in_record(2.00000001, "学生", "男", "英语 ", today_at(8));  // differs by a space
    open();
    start_class("英语");
    EXPECT_EQ(roster(), (Rows{{"1", "1", "学生", "男", "英语", "", ""},
                              {"2", "2", "学生", "男", "英语", "已打卡", "2024年3月1日3时4分5秒"},
                              {"3", "3", "学生", "男", "英语", "", ""}}));
    EXPECT_EQ(counters(), QStringList({"3", "1", "2"}));

    // Past midnight a rebuild renumbers and marks by the new date.
    check_in_record(3, "学生", "男", "英语", make_datetime(2024, 3, 2, 0, 0, 0));
    clock.set(make_datetime(2024, 3, 2, 0, 0, 1));
    window->show_time();
    start_class("英语");
    EXPECT_EQ(roster(), (Rows{{"1", "1", "学生", "男", "英语", "", ""},
                              {"2", "2", "学生", "男", "英语", "", ""},
                              {"3", "3", "学生", "男", "英语", "已打卡", "2024年3月2日"}}));
    EXPECT_EQ(counters(), QStringList({"3", "1", "2"}));
}

TEST_F(ClassRoster, ARebuildKeepsWhoSpentHisLastHourToday) {
    recharge(1, "张三", "男", "英语", 10);
    recharge(2, "李四", "女", "英语", 1);  // one hour left
    recharge(3, "王五", "男", "英语", 10);
    recharge(4, "赵六", "女", "英语", 10);
    recharge(5, "钱七", "男", "英语", 10);
    open();
    start_class("英语");
    for (int row : {1, 0, 2}) {
        // 李四's last hour: the low-hours line says none are left.
        dialogs.expect_information(row == 1 ? kCheckedIn + "\n李四 的 英语 还剩 0 课时" : kCheckedIn);
        double_click_row(row);
    }
    ASSERT_EQ(counters(), QStringList({"5", "3", "2"}));
    const Rows before = roster();

    start_class("英语");
    EXPECT_EQ(roster(), before);
    EXPECT_EQ(roster()[1], (std::vector<std::string>{"2", "2", "李四", "女", "英语", "已打卡", "2024年3月1日9时"}));
    EXPECT_EQ(counters(), QStringList({"5", "3", "2"}));
    // His place keeps him from a second check-in, which would charge an hour he has not.
    dialogs.expect_warning(kTwice);
    double_click_row(1);
}

TEST_F(ClassRoster, TodaysCheckInsStayAtThePlaceTheirHoursHadThemAndNoOthers) {
    recharge(6, "旧名", "男", "英语", 4, 4);  // used up long ago
    recharge(1, "甲", "男", "英语", 10);
    recharge(6, "新名", "男", "英语", 2, 2);  // its last hour went today: his place
    recharge(8, "零课时", "女", "英语", 0);    // never had hours: his first record is his place
    recharge(2, "乙", "女", "英语", 10);
    recharge(6, "冲正", "男", "英语", -1);     // a correction with no hours used
    recharge(10, "昨天", "男", "英语", 3, 3);
    recharge(11, "别科", "男", "英语", 3, 3);
    check_in_record(6, "新名", "男", "英语", today_at(8));
    check_in_record(9, "无充值", "女", "英语", today_at(8, 30));  // no recharge of the subject at all
    check_in_record(8, "零课时", "女", "英语", today_at(8, 40));
    check_in_record(10, "昨天", "男", "英语", make_datetime(2024, 2, 29, 8));
    check_in_record(11, "别科", "男", "数学", today_at(8));
    check_in_record(2, "乙", "女", "英语", today_at(8, 50));
    open();
    start_class("英语");
    EXPECT_EQ(roster(), (Rows{{"1", "1", "甲", "男", "英语", "", ""},
                              {"2", "6", "新名", "男", "英语", "已打卡", "2024年3月1日8时"},
                              {"3", "8", "零课时", "女", "英语", "已打卡", "2024年3月1日8时40分"},
                              {"4", "2", "乙", "女", "英语", "已打卡", "2024年3月1日8时50分"},
                              {"5", "9", "无充值", "女", "英语", "已打卡", "2024年3月1日8时30分"}}));
    EXPECT_EQ(counters(), QStringList({"5", "4", "1"}));
}

TEST_F(ClassRoster, MissingRechargeFileEmptiesTheRosterAndKeepsTheCounters) {
    recharge(1, "张三", "男", "英语", 10);
    recharge(2, "李四", "女", "英语", 10);
    check_in_record(1, "张三", "男", "英语", today_at(8));
    open();
    start_class("英语");
    ASSERT_EQ(counters(), QStringList({"2", "1", "1"}));
    data.remove("充值.edb");
    dialogs.expect_missing_file(kNoRechargeFile);
    start_class("英语");
    EXPECT_EQ(roster(), Rows{});
    EXPECT_EQ(counters(), QStringList({"2", "1", "1"}));
}

TEST_F(ClassRoster, MissingCheckInFileLeavesTheRowsUnmarked) {
    recharge(1, "张三", "男", "英语", 10);
    recharge(2, "李四", "女", "英语", 10);
    break_file(data.path() / "打卡.edb");
    open();
    dialogs.expect_missing_file(kNoCheckInFile);
    start_class("英语");
    EXPECT_EQ(roster(), (Rows{{"1", "1", "张三", "男", "英语", "", ""}, {"2", "2", "李四", "女", "英语", "", ""}}));
    EXPECT_EQ(counters(), QStringList({"2", "0", "2"}));
}

TEST_F(ClassRoster, RefilledPickerLeavesRosterAndCounters) {
    recharge(1, "张三", "男", "英语", 10);
    check_in_record(1, "张三", "男", "英语", today_at(8));
    open();
    start_class("英语");
    const Rows before = roster();
    data.add("学科.edb", SubjectRecord{"物理"}.values());
    refill_open_subject_pickers(windows);
    EXPECT_EQ(item_texts(window->组合框学科), QStringList({"英语", "数学", "英语 ", "物理"}));
    EXPECT_EQ(window->组合框学科->currentIndex(), -1);
    EXPECT_EQ(roster(), before);
    EXPECT_EQ(counters(), QStringList({"1", "1", "0"}));
}

}  // namespace
}  // namespace qinghe::testing
