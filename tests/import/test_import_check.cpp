// Every row of a school's sheet checked before anything is written: the headers
// matched at once, each refusal with its reason, rows matched to registered students
// instead of adding them twice, several rows of one student made one student, and
// the numbers new students get by the register's rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import_check.h"

namespace qinghe::testing {
namespace {

const SheetRow kHeader = {"学号", "姓名", "性别", "电话", "学科", "剩余课时"};

// The register: 张伟 (10001, phone 111) and 李娜 (10002); the catalogue 英语 and 数学.
RegisterState registered() {
    RegisterState s;
    s.students = {{10001, "张伟", true, "一中", "111", ""}, {10002, "李娜", false, "", "222", ""}};
    s.subjects = {"英语", "数学"};
    return s;
}

ImportCheck check(const std::vector<SheetRow>& rows, const RegisterState& state = registered(),
                  bool add_missing = false) {
    SheetRows sheet;
    sheet.rows.push_back(kHeader);
    sheet.rows.insert(sheet.rows.end(), rows.begin(), rows.end());
    return check_import(sheet, match_columns(kHeader), state, add_missing);
}

std::string joined(const std::vector<std::string>& problems) {
    std::string s;
    for (const std::string& p : problems) s += p + "；";
    return s;
}

TEST(ColumnMatching, NamesAndTheirUsualVariantsAreMatchedAtOnce) {
    const ColumnMapping m =
        match_columns({"序号", "识别学号", " 姓名 ", "男/女", "就读学校", "手机", "备注：", "科目", "剩余"});
    EXPECT_EQ(m[ImportField::学号], 1);
    EXPECT_EQ(m[ImportField::姓名], 2);
    EXPECT_EQ(m[ImportField::性别], 3);
    EXPECT_EQ(m[ImportField::学校], 4);
    EXPECT_EQ(m[ImportField::电话], 5);
    EXPECT_EQ(m[ImportField::备注], 6);
    EXPECT_EQ(m[ImportField::学科], 7);
    EXPECT_EQ(m[ImportField::课时], 8);
    const ColumnMapping other = match_columns({"电话号码", "课时", "性别", "年级"});
    EXPECT_EQ(other[ImportField::电话], 0);
    EXPECT_EQ(other[ImportField::课时], 1);
    EXPECT_EQ(other[ImportField::性别], 2);
    EXPECT_FALSE(other.has(ImportField::姓名));
    EXPECT_FALSE(other.has(ImportField::学号));
}

TEST(ImportCheck, EachBadRowIsRefusedWithItsReason) {
    struct Case {
        std::vector<SheetRow> rows;  // the last row is the one refused
        const char* reason;
    };
    const Case cases[] = {
        {{{"", "  ", "男"}}, "没有姓名"},
        {{{"", "王五", "M"}}, "性别“M”不是“男”或“女”"},
        {{{"", "王五", ""}}, "没有性别"},
        {{{"10001", "王五", "男"}}, "学号 10001 已属于登记的学生“张伟”"},
        {{{"20001", "王五", "男"}, {"20001", "赵六", "女"}}, "学号 20001 在第 2 行已用于另一个学生“王五”"},
        {{{"abc", "王五", "男"}}, "学号“abc”不是正整数"},
        {{{"", "王五", "男", "", "英语", "2.5"}}, "剩余课时“2.5”不是整数"},
        {{{"", "王五", "男", "", "物理", "3"}}, "学科“物理”不在学科表中"},
        {{{"", "王五", "男", "", "", "3"}}, "有剩余课时，没有学科"},
        {{{"", "王五", "男", "", "英语", ""}}, "有学科，没有剩余课时"},
        {{{"", "王五", "男", "", "英语", "3"}, {"", "王五", "男", "", "英语", "4"}}, "该学生的学科“英语”在第 2 行已有"},
        {{{"30001", "张伟", "男", "111"}}, "姓名和电话与登记的学生（学号 10001）相同，学号却不同"},
    };
    for (const Case& c : cases) {
        const ImportCheck result = check(c.rows);
        ASSERT_EQ(result.rows.size(), c.rows.size());
        EXPECT_FALSE(result.ok());
        const RowCheck& last = result.rows.back();
        EXPECT_EQ(joined(last.problems), std::string(c.reason) + "；") << c.reason;
        EXPECT_EQ(last.row, c.rows.size());
        EXPECT_EQ(result.bad_rows(), 1u) << c.reason;
    }
}

TEST(ImportCheck, MissingSubjectsAreOfferedAndAddedWhenTheUserSaysSo) {
    const std::vector<SheetRow> rows = {{"", "王五", "男", "", "物理", "3"}, {"", "赵六", "女", "", "化学", "4"},
                                        {"", "钱七", "女", "", "物理", "1"}};
    const ImportCheck refused = check(rows);
    EXPECT_EQ(refused.bad_rows(), 3u);
    EXPECT_EQ(refused.missing_subjects, (std::vector<std::string>{"物理", "化学"}));
    const ImportCheck added = check(rows, registered(), /*add_missing=*/true);
    EXPECT_TRUE(added.ok());
    EXPECT_EQ(added.plan.new_subjects, (std::vector<std::string>{"物理", "化学"}));
    EXPECT_EQ(added.plan.balances.size(), 3u);
}

TEST(ImportCheck, RegisteredStudentsAreMatchedAndRowsOfOneStudentAreOne) {
    const ImportCheck result = check({
        {"10001", "张伟", "男", "999", "英语", "10"},  // by number (the phone may differ)
        {"", "李娜", "女", "222", "英语", "5"},         // by name and phone
        {"", "王五", "男", "333", "英语", "7"},         // new
        {"", "王五", "男", "333", "数学", "8"},         // the same new student
        {"", "王五", "男", "444", "数学", "0"},         // another 王五: names may repeat
        {"", "张伟", "男", "111", "数学", "2"},         // 张伟 again, by name and phone
        {},                                            // blank rows are passed over
    });
    ASSERT_TRUE(result.ok()) << joined(result.rows[0].problems);
    ASSERT_EQ(result.rows.size(), 6u);
    const OpeningPlan& plan = result.plan;
    ASSERT_EQ(plan.students.size(), 4u);
    EXPECT_TRUE(plan.students[0].existing);
    EXPECT_EQ(plan.students[0].record.学号, 10001);
    EXPECT_EQ(plan.students[0].record.电话, "111");  // the register's record, not the row's
    EXPECT_TRUE(plan.students[1].existing);
    EXPECT_FALSE(plan.students[2].existing);
    EXPECT_EQ(plan.new_student_count(), 2u);
    EXPECT_EQ(result.rows[5].student, 0);
    EXPECT_EQ(result.rows[3].student, 2);
    // Zero hours book nothing.
    ASSERT_EQ(plan.balances.size(), 5u);
    EXPECT_EQ(plan.balances[4].student, 0u);
    EXPECT_EQ(plan.balances[4].subject, "数学");
    EXPECT_EQ(plan.balances[4].hours, 2);
    // The register's rule from its last number, 10002.
    EXPECT_EQ(result.numbers, (std::vector<int32_t>{10001, 10002, 10003, 10004}));
}

TEST(ImportCheck, NewStudentsAreNumberedByTheRegistersRule) {
    RegisterState state;
    state.students = {{5, "甲", true}, {1, "乙", true}};
    state.subjects = {"英语"};
    // Numbers that a recharge or check-in of a deleted student names are passed over.
    state.number_named = [](int64_t n) { return n == 3; };
    const ImportCheck result = check({{"", "丙", "男"}, {"", "丁", "女"}, {"900", "戊", "男"}, {"", "己", "女"}}, state);
    ASSERT_TRUE(result.ok());
    // Above the last record's number (1): 2, then 4 (3 is named), then
    // the file's own 900, and the one after it.
    EXPECT_EQ(result.numbers, (std::vector<int32_t>{2, 4, 900, 901}));

    const ImportCheck empty = check({{"", "丙", "男"}, {"", "丁", "女"}}, RegisterState{});
    EXPECT_EQ(empty.numbers, (std::vector<int32_t>{10001, 10002}));
}

TEST(ImportCheck, WholeNumbersInCells) {
    EXPECT_EQ(whole_number_in(" 12 "), 12);
    EXPECT_EQ(whole_number_in("12.0"), 12);
    EXPECT_EQ(whole_number_in("-3"), -3);
    EXPECT_EQ(whole_number_in("１２"), 12);
    for (const char* bad : {"", "12.5", "1e3", "abc", "12个", "."}) EXPECT_FALSE(whole_number_in(bad)) << bad;
}

}  // namespace
}  // namespace qinghe::testing
