// "学科查询": balance groups per subject and student, the two searches and the totals.
#include <random>

#include "query_fixture.h"
#include "ui/subject_picker.h"

namespace qinghe::testing {
namespace {

// Every recharge carries this one time, so the order of the groups can only come from the order in
// which the records are written.
const DateTime kWhen = make_datetime(2024, 2, 1, 10, 0, 0);

// Each test writes its recharges first and opens the window afterwards. SetUp only creates the
// record files and fills the catalogue with the four subjects that the picker lists.
struct SubjectBalance : QueryWindowTest {
    void SetUp() override {
        data.create_all();
        for (const char* subject : {"语文", "数学", "英语", "物理"}) data.add("学科.edb", {Value::text(subject)});
    }
    void add(double number, const char* name, const char* subject, double hours, double used) {
        data.add("充值.edb", recharge(number, name, "男", kWhen, subject, hours, used));
    }
    // Selects by the shown text. If the subject is missing, the ASSERT ends only this helper, so
    // the test is marked failed and goes on with the old selection.
    void pick(const QString& subject) {
        const int at = window->组合框学科查询->findText(subject);
        ASSERT_GE(at, 0);
        window->组合框学科查询->setCurrentIndex(at);
    }
    std::vector<std::string> totals() const {
        return {caption(window->标签课时总计), caption(window->标签已用总计), caption(window->标签剩余总计)};
    }
};

// 李四 comes first because his recharge was written first. Each addition ends as a whole number, so
// 2.5 then 2.5 shows 4, not 5. 张三 has 10 + 5 = 15 语文 hours, and his 数学 recharge stays out. 王五 used
// 6 of 2 and shows −4. The totals are 4 + 15 + 2 = 21, 1 + 3 + 6 = 10 and 3 + 12 − 4 = 11.
TEST_F(SubjectBalance, BySubjectOneRowPerStudentInTheOrderOfFirstRecharge) {
    add(1002, "李四", "语文", 2.5, 0);
    add(1001, "张三", "语文", 10, 3);
    add(1001, "张三", "数学", 8, 8);
    add(1001, "张三", "语文", 5, 0);
    add(1002, "李四", "语文", 2.5, 1);
    add(1003, "王五", "语文", 2, 6);
    open_window();
    pick("语文");
    press(window->按钮学科查询);
    EXPECT_EQ(list_rows(window->超级列表框学科), (Rows{{"1", "1002", "李四", "男", "语文", "4", "1", "3"},
                                                    {"2", "1001", "张三", "男", "语文", "15", "3", "12"},
                                                    {"3", "1003", "王五", "男", "语文", "2", "6", "-4"}}));
    // The negative remainder counts into the grand total.
    EXPECT_EQ(totals(), (std::vector<std::string>{"21", "10", "11"}));
}

// 2147483647 + 10 = 2147483657, and the total adds 2147483647 to reach 4294967304. 王五's two
// negative recharges give −4294967294 hours and a remainder of −4294967294 − 2 = −4294967296.
TEST_F(SubjectBalance, SumsOutgrowThirtyTwoBitsAndStayTrue) {
    // One recharge may book 2147483647 hours; what is added to it still counts.
    add(1001, "张三", "语文", 2147483647, 0);
    add(1001, "张三", "语文", 10, 5);
    add(1002, "李四", "语文", 2147483647, 3);
    add(1003, "王五", "数学", -2147483647, 0);
    add(1003, "王五", "数学", -2147483647, 2);
    open_window();
    pick("语文");
    press(window->按钮学科查询);
    EXPECT_EQ(list_rows(window->超级列表框学科),
              (Rows{{"1", "1001", "张三", "男", "语文", "2147483657", "5", "2147483652"},
                    {"2", "1002", "李四", "男", "语文", "2147483647", "3", "2147483644"}}));
    EXPECT_EQ(totals(), (std::vector<std::string>{"4294967304", "8", "4294967296"}));

    pick("数学");
    press(window->按钮学科查询);
    EXPECT_EQ(list_rows(window->超级列表框学科),
              (Rows{{"1", "1003", "王五", "男", "数学", "-4294967294", "2", "-4294967296"}}));
    EXPECT_EQ(totals(), (std::vector<std::string>{"-4294967294", "2", "-4294967296"}));
}

// "10" hits 1001, 2100 and 1010 by number and A10 by name, but neither 2001 nor "a1 0". Rows keep
// recharge order, and 张三 appears once per subject.
TEST_F(SubjectBalance, ByKeywordInTheNumberTextOrTheName) {
    add(1001, "张三", "语文", 10, 3);
    add(2001, "李四", "语文", 4, 0);
    add(2100, "王五", "数学", 6, 1);
    add(1001, "张三", "数学", 3, 0);
    add(1010, "赵六", "英语", 1, 0);
    add(3003, "A10", "英语", 2, 0);
    add(3004, "a1 0", "英语", 2, 0);
    open_window();
    struct Case {
        const char* keyword;
        Rows rows;  // number, subject
    };
    const Case cases[] = {
        {"10", {{"1001", "语文"}, {"2100", "数学"}, {"1001", "数学"}, {"1010", "英语"}, {"3003", "英语"}}},
        {"张三", {{"1001", "语文"}, {"1001", "数学"}}},
        {"a", {{"3004", "英语"}}},  // byte-exact: no case folding
        {" ", {{"3004", "英语"}}},  // spaces are searched, not removed
        {"1 0", {{"3004", "英语"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        retype(window->编辑框学科姓名, QString::fromUtf8(c.keyword));
        press(window->按钮学科姓名);
        Rows shown;
        // Only the number and subject columns are compared, which tells every group of this data
        // apart.
        for (const auto& row : list_rows(window->超级列表框学科)) shown.push_back({row[1], row[4]});
        EXPECT_EQ(shown, c.rows);
    }
}

// A search that finds nothing must not leave the previous 10, 3, 7: it empties the list and sets
// all three totals to 0.
TEST_F(SubjectBalance, NothingFoundSetsTheTotalsToZero) {
    add(1001, "张三", "语文", 10, 3);
    open_window();
    pick("语文");
    press(window->按钮学科查询);
    ASSERT_EQ(totals(), (std::vector<std::string>{"10", "3", "7"}));

    pick("物理");
    dialogs.expect_information(kNothingFound);
    press(window->按钮学科查询);
    EXPECT_EQ(window->超级列表框学科->row_count(), 0);
    EXPECT_EQ(totals(), (std::vector<std::string>{"0", "0", "0"}));
}

// Refused input leaves list and totals alone. A missing recharge file empties the list yet keeps
// the totals from the last search.
TEST_F(SubjectBalance, RefusedInputAndAMissingFileKeepTheTotals) {
    add(1001, "张三", "语文", 10, 3);
    open_window();
    // Nothing selected when the window opens.
    dialogs.expect_warning("请选择要查询的学科！");
    press(window->按钮学科查询);

    pick("语文");
    press(window->按钮学科查询);
    const Rows before = list_rows(window->超级列表框学科);

    // A change of the catalogue refills the picker with nothing selected.
    data.add("学科.edb", {Value::text("化学")});
    refill_open_subject_pickers(windows);
    // The four subjects from SetUp plus 化学 make five entries, and none is selected, so the next
    // press is refused.
    EXPECT_EQ(window->组合框学科查询->count(), 5);
    dialogs.expect_warning("请选择要查询的学科！");
    press(window->按钮学科查询);
    dialogs.expect_warning("请输入学号或姓名关键字！");
    press(window->按钮学科姓名);
    EXPECT_EQ(list_rows(window->超级列表框学科), before);

    data.remove("充值.edb");
    retype(window->编辑框学科姓名, "张");
    dialogs.expect_missing_file("没有找到充值数据库！");
    press(window->按钮学科姓名);
    EXPECT_EQ(window->超级列表框学科->row_count(), 0);
    EXPECT_EQ(totals(), (std::vector<std::string>{"10", "3", "7"}));
}

// ---- The folding itself, against a search through the groups from the first ----

std::vector<BalanceGroup> fold_by_search(const std::vector<RechargeRecord>& records) {
    // Each record joins the first group, in creation order, whose subject compares equal and whose
    // number equals the record's number. Otherwise the record starts a new group at the end.
    std::vector<BalanceGroup> groups;
    for (const RechargeRecord& r : records) {
        BalanceGroup* match = nullptr;
        for (BalanceGroup& g : groups) {
            if (compare_text(g.subject, r.学科) == 0 && numbers_equal(r.学号, g.number)) {
                match = &g;
                break;
            }
        }
        if (match) {
            // Sums go through double and back after every record, so a fraction is settled at each
            // step, not once at the end.
            match->hours = number_to_int64(static_cast<double>(match->hours) + r.课时);
            match->used = number_to_int64(static_cast<double>(match->used) + r.已用);
        } else {
            // The group keeps the number converted by number_to_int, and later records are
            // compared with that converted value, not with the first record's raw number.
            groups.push_back({number_to_int(r.学号), r.姓名, r.性别, r.学科, number_to_int64(r.课时),
                              number_to_int64(r.已用)});
        }
    }
    return groups;
}

// The hashed fold gets the same records in the same order and must return equal groups in equal
// order.
std::vector<BalanceGroup> fold_by_hash(const std::vector<RechargeRecord>& records) {
    BalanceFolder folder;
    for (const RechargeRecord& r : records) folder.fold(r.学号, r.姓名, r.性别, r.学科, r.课时, r.已用);
    return folder.take();
}

TEST(BalanceFolding, NumbersWithAFractionGroupAsTheSearchThroughTheGroupsDoes) {
    // 1001.5 never equals its group's 1001, so each such record starts a group of its
    // own; 1001.00000005 and 1000.99999995 join 1001; 1000.99999995 coming first
    // starts a group numbered 1000 that 1001 does not join.
    const double numbers[] = {1001, 1001.5, 1001.00000005, 1000.99999995, 1000, -3.5, -3, 0, -0.00000001,
                              2147483647.5, 3e9, -3e9};
    const char* subjects[] = {"语文", "数学", "语文 "};
    // The fixed seed makes every round repeat on each run, and the round number in the message
    // names the failing one.
    std::mt19937 random(20240301);
    for (int round = 0; round < 200; ++round) {
        std::vector<RechargeRecord> records;
        const int n = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < n; ++i) {
            RechargeRecord r;
            r.学号 = numbers[random() % std::size(numbers)];
            r.姓名 = "名" + std::to_string(i);
            r.性别 = i % 2 ? "男" : "女";
            r.学科 = subjects[random() % std::size(subjects)];
            // Hours run 0, 0.5 … 5 and used runs 0, 0.5 … 3, so half hours go through the
            // conversion.
            r.课时 = static_cast<double>(random() % 11) / 2;
            r.已用 = static_cast<double>(random() % 7) / 2;
            records.push_back(r);
        }
        ASSERT_EQ(fold_by_hash(records), fold_by_search(records)) << "round " << round;
    }
}

}  // namespace
}  // namespace qinghe::testing
