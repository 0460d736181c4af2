// An import's plan written on both stores as one transaction: new students with the
// register's numbers, one recharge per balance, the missing subjects; a register
// changed since the check, or a write that fails halfway, leaves every file as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend_test_support.h"
#include "store/core/records.h"
#include "store/opening_import.h"
#include "store/core/ledger.h"
#include "store/record_store.h"

namespace qinghe::testing_support {
namespace {

using Result = OpeningImportDone::Result;

class OpeningImport : public BackendFolderTest {
protected:
    void SetUp() override {
        BackendFolderTest::SetUp();
        if (HasFatalFailure()) return;
        for (const RecordLayout* layout : all_layouts()) ASSERT_TRUE(create_file(std::string(layout->file_name), *layout));
        add(kStudentLayout, StudentRecord{10001, "张伟", true, "一中", "111", ""}.values());
        add(kSubjectLayout, SubjectRecord{"英语"}.values());
    }

    void add(const RecordLayout& layout, const std::vector<Value>& values) {
        RecordStore store;
        ASSERT_TRUE(store.open_file(std::string(layout.file_name)));
        ASSERT_TRUE(store.add_record(values));
        store.close_file();
    }

    template <class Record>
    std::vector<Record> records() {
        RecordStore store;
        std::vector<Record> out;
        EXPECT_TRUE(store.open_file(std::string(Record::layout().file_name)));
        for (int64_t i = 0, n = store.record_count(); i < n; ++i, store.skip()) out.push_back(Record::read(store));
        store.close_file();
        return out;
    }

    // 张伟 (registered) gets 数学; 王五 (no number) and 赵六 (20001) are new; 数学 is new.
    OpeningPlan plan() {
        OpeningPlan p;
        p.at = make_datetime(2026, 9, 1, 8, 0, 0);
        p.students.push_back({true, 10001, {10001, "张伟", true, "一中", "111", ""}});
        p.students.push_back({false, std::nullopt, {0, "王五", true, "二中", "333", "插班"}});
        p.students.push_back({false, 20001, {20001, "赵六", false, "", "", ""}});
        p.students.push_back({false, std::nullopt, {0, "钱七", false, "", "", ""}});
        p.balances = {{0, "数学", 10}, {1, "英语", 7}, {1, "数学", 8}, {2, "英语", -2}};
        p.new_subjects = {"数学"};
        return p;
    }

    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const StudentRecord& s : records<StudentRecord>()) out.push_back(number_to_text(s.学号) + s.姓名);
        return out;
    }
};

TEST_P(OpeningImport, ThePlanIsWrittenWithTheRegistersNumbers) {
    // A recharge of a deleted student names 10002: a new student does not inherit it.
    add(kRechargeLayout, RechargeRecord{10002, "旧生", "男", make_datetime(2020, 1, 1), "英语", 5, 5}.values());
    const OpeningImportDone done = import_opening_plan(plan());
    ASSERT_EQ(done.result, Result::Imported) << done.problem;
    EXPECT_EQ(done.numbers, (std::vector<int32_t>{10001, 10003, 20001, 20002}));
    EXPECT_EQ(done.students_added, 3u);
    EXPECT_EQ(done.balances_added, 4u);
    EXPECT_EQ(done.subjects_added, 1u);

    EXPECT_EQ(names(), (std::vector<std::string>{"10001张伟", "10003王五", "20001赵六", "20002钱七"}));
    const StudentRecord wang = records<StudentRecord>()[1];
    EXPECT_EQ(wang.学校, "二中");
    EXPECT_EQ(wang.电话, "333");
    EXPECT_EQ(wang.备注, "插班");
    const auto recharges = records<RechargeRecord>();
    ASSERT_EQ(recharges.size(), 5u);
    const RechargeRecord& wang_math = recharges[3];
    EXPECT_EQ(wang_math.学号, 10003);
    EXPECT_EQ(wang_math.姓名, "王五");
    EXPECT_EQ(wang_math.性别, "男");
    EXPECT_EQ(wang_math.时间, make_datetime(2026, 9, 1, 8, 0, 0));
    EXPECT_EQ(wang_math.学科, "数学");
    EXPECT_EQ(wang_math.课时, 8);
    EXPECT_EQ(wang_math.已用, 0);
    EXPECT_EQ(recharges[4].课时, -2);
    EXPECT_EQ(recharges[4].性别, "女");
    const auto subjects = records<SubjectRecord>();
    ASSERT_EQ(subjects.size(), 2u);
    EXPECT_EQ(subjects[1].学科, "数学");

    // Every change has its ledger entry, written with it: the students and the subject
    // added, and each balance brought over with the recharge it booked and the
    // balance it leaves (张伟's 数学 is new, so it is his balance).
    std::vector<std::string> entries;
    for (const LedgerEntry& e : records<LedgerEntry>())
        entries.push_back(std::string(ledger_action_text(e.动作)) + " " + number_to_text(e.学号) + e.姓名 + " " +
                          e.学科 + " " + number_to_text(e.课时) + "/" + number_to_text(e.余额) + " #" +
                          std::to_string(e.充值记录));
    EXPECT_EQ(entries, (std::vector<std::string>{
                           "添加学生 10003王五  0/0 #0", "添加学生 20001赵六  0/0 #0", "添加学生 20002钱七  0/0 #0",
                           "添加学科 0 数学 0/0 #0", "期初余额 10001张伟 数学 10/10 #2", "期初余额 10003王五 英语 7/7 #3",
                           "期初余额 10003王五 数学 8/8 #4", "期初余额 20001赵六 英语 -2/-2 #5"}));
}

TEST_P(OpeningImport, ARegisterChangedSinceTheCheckWritesNothing) {
    // Another desk gave 20001 to someone else after the preview was checked.
    add(kStudentLayout, StudentRecord{20001, "孙八", true, "", "", ""}.values());
    OpeningImportDone done = import_opening_plan(plan());
    EXPECT_EQ(done.result, Result::Changed);
    EXPECT_NE(done.problem.find("学号 20001 已被学生孙八使用"), std::string::npos) << done.problem;
    EXPECT_EQ(names(), (std::vector<std::string>{"10001张伟", "20001孙八"}));
    EXPECT_TRUE(records<RechargeRecord>().empty());
    EXPECT_EQ(records<SubjectRecord>().size(), 1u);

    // ... or the registered student the rows matched is gone.
    OpeningPlan p = plan();
    p.students[0].record.姓名 = p.students[2].record.姓名 = "别人";
    p.students[2].number = 30001;
    done = import_opening_plan(p);
    EXPECT_EQ(done.result, Result::Changed);
    EXPECT_NE(done.problem.find("学号 10001 的学生别人已不在学生名单中"), std::string::npos) << done.problem;
}

TEST_P(OpeningImport, AWriteThatFailsHalfwayLeavesEveryFileAsItWas) {
    // The last recharge is refused by the file (the server), after the students, the
    // subject and three recharges were written in the same transaction.
    const std::string sqlite_trigger =
        "CREATE TRIGGER refuse BEFORE INSERT ON records WHEN NEW.\"课时\" < 0 BEGIN SELECT RAISE(ABORT, '拒绝'); END";
    const std::string pg_trigger =
        "CREATE FUNCTION qinghe.refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.\"课时\" < 0 THEN "
        "RAISE EXCEPTION '拒绝'; END IF; RETURN NEW; END $$";
    if (on_server()) {
        ASSERT_TRUE(raw_run("", "", pg_trigger));
        ASSERT_TRUE(raw_run("充值.edb", "", "CREATE TRIGGER refuse BEFORE INSERT ON records FOR EACH ROW EXECUTE "
                                           "FUNCTION qinghe.refuse()"));
    } else {
        ASSERT_TRUE(raw_run("充值.edb", sqlite_trigger));
    }
    const OpeningImportDone done = import_opening_plan(plan());
    EXPECT_EQ(done.result, Result::Failed);
    EXPECT_FALSE(done.problem.empty());
    EXPECT_EQ(done.students_added, 0u);
    EXPECT_EQ(names(), (std::vector<std::string>{"10001张伟"}));
    EXPECT_TRUE(records<RechargeRecord>().empty());
    EXPECT_EQ(records<SubjectRecord>().size(), 1u);
    // Nothing was left half done: the next import goes through.
    OpeningPlan p = plan();
    p.balances.pop_back();
    EXPECT_EQ(import_opening_plan(p).result, Result::Imported);
    EXPECT_EQ(records<RechargeRecord>().size(), 3u);
}

TEST_P(OpeningImport, AMissingFileIsNamed) {
    if (on_server()) GTEST_SKIP() << "a server's tables do not go missing one by one";
    std::filesystem::remove("充值.edb");
    const OpeningImportDone done = import_opening_plan(plan());
    EXPECT_EQ(done.result, Result::NoFile);
    EXPECT_EQ(done.problem, "没有找到充值数据库！");
    EXPECT_EQ(names(), (std::vector<std::string>{"10001张伟"}));
}

INSTANTIATE_TEST_SUITE_P(BothStores, OpeningImport, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backend_name);

}  // namespace
}  // namespace qinghe::testing_support
