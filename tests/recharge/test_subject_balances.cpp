// The shown student's class hours per subject and the three totals.
#include "recharge_fixture.h"

namespace qinghe::testing {
namespace {

// One recharge record as add_recharge takes it: the student number as a double, the subject text,
// the hours bought and the hours used, in that argument order.
struct Recharge {
    double number;
    const char* subject;
    double hours;
    double used;
};

// One scenario: the recharges written before the window opens, the expected subject rows (index,
// subject, hours, used, remaining) and the expected texts of the three totals for hours, used and
// remaining.
struct BalanceCase {
    const char* what;
    int32_t student;  // the student whose row is clicked
    std::vector<Recharge> recharges;
    std::vector<QStringList> rows;
    QStringList totals;
};

struct SubjectBalances : RechargeTest {
    // Clicks the student in a register of that one student and returns the window.
    RechargeWindow* show_student(int32_t number) {
        // The register holds only this student, so row 0 of the student list is the one clicked;
        // the name is the same in every case and only the number differs.
        add_student(number, "张三");
        RechargeWindow* window = open_window();
        click_row(window->超级列表框学生, 0);
        return window;
    }
};

TEST_F(SubjectBalances, ComputedFromTheShownStudentsRecordsInFileOrder) {
    // Remaining is hours minus used, per subject and in the totals. In the summing case, 10 + 5 =
    // 15 hours and 3 + 0 = 3 used give 12, and the 10002 record is skipped. In the truncating
    // case, each 1.5 adds 1 and each 0.5 adds 0, so the row reads 2, 0, 2 rather than 3, 1, 2. In
    // the last case, 1e300 and -1e300 clamp to the int64 limits, and 9223372036854775807 minus
    // -9223372036854775808 stays at the maximum rather than wrapping.
    const BalanceCase cases[] = {
        {"no recharges: no rows and empty totals, not 0",
         10001,
         {{10002, "英语", 10, 0}},
         {},
         {"", "", ""}},
        {"two recharges of one subject are summed",
         10001,
         {{10001, "英语", 10, 3}, {10002, "英语", 7, 7}, {10001, "英语", 5, 0}},
         {{"1", "英语", "15", "3", "12"}},
         {"15", "3", "12"}},
        {"each addition truncates toward zero",
         10001,
         {{10001, "英语", 1.5, 0.5}, {10001, "英语", 1.5, 0.5}},
         {{"1", "英语", "2", "0", "2"}},
         {"2", "0", "2"}},
        {"subjects in the order of their first recharge; a trailing space makes another subject",
         10001,
         {{10001, "数学", 4, 0}, {10001, "英语", 6, 1}, {10001, "数学 ", 2, 0}, {10001, "数学", 1, 1}},
         {{"1", "数学", "5", "1", "4"}, {"2", "英语", "6", "1", "5"}, {"3", "数学 ", "2", "0", "2"}},
         {"13", "2", "11"}},
        {"a negative recharge lowers the hours",
         10001,
         {{10001, "英语", 10, 0}, {10001, "英语", -4, 0}},
         {{"1", "英语", "6", "0", "6"}},
         {"6", "0", "6"}},
        {"more used than bought shows a minus sign",
         10001,
         {{10001, "英语", 3, 5}, {10001, "数学", 1, 0}},
         {{"1", "英语", "3", "5", "-2"}, {"2", "数学", "1", "0", "1"}},
         {"4", "5", "-1"}},
        {"the number's display text decides, not the tolerance",
         7,
         {{7.00000001, "英语", 10, 0}, {7.0000000000001, "数学", 3, 0}, {7, "数学", 2, 0}},
         {{"1", "数学", "5", "0", "5"}},
         {"5", "0", "5"}},
        {"six digits: a record within the tolerance that shows the same text",
         999999,
         {{999999.00000004, "英语", 1, 0}, {999999.0000002, "英语", 10, 0}, {999999, "英语", 2, 0}},
         {{"1", "英语", "3", "0", "3"}},
         {"3", "0", "3"}},
        {"seven digits: a record beyond the tolerance that shows the same text",
         2000000,
         {{2000000.0000003, "英语", 1, 0}, {2000000.000003, "英语", 10, 0}, {2000000, "英语", 2, 0}},
         {{"1", "英语", "3", "0", "3"}},
         {"3", "0", "3"}},
        {"sums beyond 32 bits stay true",
         10001,
         {{10001, "英语", 10, 4}, {10001, "英语", 2147483647, 0}, {10001, "数学", 2147483647, 1}},
         {{"1", "英语", "2147483657", "4", "2147483653"}, {"2", "数学", "2147483647", "1", "2147483646"}},
         {"4294967304", "5", "4294967299"}},
        {"huge stored values saturate at 64 bits instead of wrapping",
         10001,
         {{10001, "英语", 3e9, 0}, {10001, "英语", 3e9, -3e9}, {10001, "数学", 1e300, -1e300}},
         {{"1", "英语", "6000000000", "-3000000000", "9000000000"},
          {"2", "数学", "9223372036854775807", "-9223372036854775808", "9223372036854775807"}},
         {"9223372036854775807", "-9223372036854775808", "9223372036854775807"}},
    };
    // All cases share one fixture and one data folder, so each case must leave both files empty
    // for the next.
    for (const BalanceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The records are written before the window opens, so the first click on the student reads
        // all of them.
        for (const Recharge& r : c.recharges) add_recharge(r.number, r.subject, r.hours, r.used);
        RechargeWindow* window = show_student(c.student);
        EXPECT_EQ(rows_of(window->超级列表框学科), c.rows);
        EXPECT_EQ(totals(window), c.totals);
        // No case raises a box, including the one with no matching recharges.
        EXPECT_TRUE(dialogs.shown().empty());
        // A fresh folder for the next case.
        window->close();
        // Each file is recreated empty with its layout, not just removed. A missing recharge file
        // raises a missing-file box, which the next case does not expect. Without this step, rows
        // from earlier cases would remain and row 0 could be an earlier student.
        data.remove("学生.edb");
        data.remove("充值.edb");
        ASSERT_TRUE(create_record_file((data.path() / "学生.edb").string(), kStudentLayout));
        ASSERT_TRUE(create_record_file((data.path() / "充值.edb").string(), kRechargeLayout));
    }
}

// The catalogue and the recharges are independent. The picker lists only 数学, yet the 英语 balance
// row still appears, with 8 - 2 = 6 remaining.
TEST_F(SubjectBalances, ASubjectGoneFromTheCatalogueStillShows) {
    add_subject("数学");
    add_recharge(10001, "英语", 8, 2);
    RechargeWindow* window = show_student(10001);
    EXPECT_EQ(item_texts(window->组合框学科), QStringList({"数学"}));
    EXPECT_EQ(rows_of(window->超级列表框学科), (std::vector<QStringList>{{"1", "英语", "8", "2", "6"}}));
}

TEST_F(SubjectBalances, WithoutTheRechargeFileTheListAndTotalsAreEmpty) {
    add_recharge(10001, "英语", 8, 2);
    RechargeWindow* window = show_student(10001);
    ASSERT_EQ(window->超级列表框学科->row_count(), 1);

    // The file is removed after the first load, so the second click on the same row must reload
    // from disk rather than reuse the row already shown.
    data.remove("充值.edb");
    dialogs.expect_missing_file("没有找到充值数据库！");
    click_row(window->超级列表框学生, 0);
    EXPECT_TRUE(dialogs.done());
    // On a missing recharge file, the subject list is emptied and the totals are blanked rather
    // than set to 0. The student's own fields stay on screen.
    EXPECT_EQ(window->超级列表框学科->row_count(), 0);
    EXPECT_EQ(totals(window), QStringList({"", "", ""}));
    EXPECT_EQ(shown_student(window), QStringList({"10001", "张三", "男"}));
}

}  // namespace
}  // namespace qinghe::testing
