// The change ledger and the corrections on both stores: every change writes its
// entry with it, a correction puts hours right with a reason or writes nothing, and
// on any sequence of changes the hours used add up and the ledger replays to the
// balances the windows show.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "backend_test_support.h"
#include "store/corrections.h"
#include "store/core/ledger.h"
#include "store/desk_actions.h"
#include "store/ledger_changes.h"
#include "store/ledger_entries.h"
#include "store/ledger_start.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

using testing_support::Backend;

// One fixed moment used as the default recharge time and as the time of most corrections;
// recharges that must sort after it are booked a few seconds or days later.
const DateTime kDay = make_datetime(2024, 3, 1, 9, 0, 0);

// Parameterised on the backend, so each test below runs once on SQLite files and once on the
// PostgreSQL server.
class LedgerTest : public testing_support::BackendFolderTest {
protected:
    void SetUp() override {
        BackendFolderTest::SetUp();
        // Every layout's file, the ledger included, exists before each test; tests that need the
        // ledger gone remove it themselves afterwards.
        for (const RecordLayout* layout : all_layouts()) ASSERT_TRUE(create_file(std::string(layout->file_name), *layout));
    }

    // The id is found again by number, subject, time and hours, so two recharges booked in one
    // test are given different times to keep the lookup unambiguous.
    int64_t recharge(double number, const std::string& subject, double hours, DateTime at = kDay) {
        RechargeRecord r{number, "张三", "男", at, subject, hours, 0};
        EXPECT_EQ(book_recharge(r), JointRun::Committed);
        return *find_recharge_id(number, subject, at, hours);
    }
    CheckInDone check(double number, const std::string& subject, DateTime at) {
        return check_in({number, "张三", "男", subject, at});
    }

    // Reads every record of R's file by counting down record_count and skipping once per record,
    // so out keeps store order: r[0] in the tests is the recharge booked first.
    template <class R>
    std::vector<R> all() {
        RecordStore store;
        std::vector<R> out;
        EXPECT_TRUE(store.open_file(std::string(R::layout().file_name)));
        for (int64_t n = store.record_count(); n > 0; --n, store.skip()) out.push_back(R::read(store));
        store.close_file();
        return out;
    }
    std::vector<LedgerEntry> entries(double number, const std::string& subject) {
        // value() throws if the ledger cannot be read, which fails the test rather than yielding
        // an empty list.
        return read_ledger_entries(number, subject).value();
    }
    // 课时 less 已用 summed over the student's recharges of the subject.
    double balance(double number, const std::string& subject) {
        double b = 0;
        for (const RechargeRecord& r : all<RechargeRecord>())
            if (numbers_equal(r.学号, number) && r.学科 == subject) b += r.课时 - r.已用;
        return b;
    }
};

// Booking 1 hour and then 5 makes entries 0 and 1 the recharges, at balances 1 and 6; the two
// check-ins are entries 2 and 3.
TEST_P(LedgerTest, ACheckInIsChargedAndTracedToTheRechargeThatPaid) {
    const int64_t first = recharge(10001, "数学", 1);
    const int64_t second = recharge(10001, "数学", 5, DateTime{kDay.seconds + 5});
    // The oldest recharge with hours left pays: the first check-in takes the single hour of the
    // first recharge, leaving 6 - 1 = 5.
    ASSERT_EQ(check(10001, "数学", kDay), CheckInResult::CheckedIn);
    ASSERT_EQ(check(10001, "数学", make_datetime(2024, 3, 2, 9)), CheckInResult::CheckedIn);
    const std::vector<LedgerEntry> e = entries(10001, "数学");
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[2].动作, LedgerAction::CheckIn);
    EXPECT_EQ(e[2].课时, -1);
    EXPECT_EQ(e[2].余额, 5);
    EXPECT_EQ(e[2].充值记录, first);
    EXPECT_NE(e[2].打卡记录, 0);
    EXPECT_EQ(e[3].充值记录, second);  // the first is used up
    EXPECT_EQ(e[3].余额, 4);
    EXPECT_FALSE(e[3].桌台.empty());
}

TEST_P(LedgerTest, UndoingACheckInGivesTheHourBackToTheRecordThatPaidIt) {
    const int64_t first = recharge(10001, "数学", 1);
    const int64_t second = recharge(10001, "数学", 5, DateTime{kDay.seconds + 5});
    ASSERT_EQ(check(10001, "数学", kDay), CheckInResult::CheckedIn);
    ASSERT_EQ(check(10001, "数学", make_datetime(2024, 3, 2, 9)), CheckInResult::CheckedIn);
    const auto undone = find_check_in_id(10001, "数学", kDay, true);
    ASSERT_TRUE(undone);

    // A reason of only spaces counts as none; the undo is refused and both check-ins stay.
    EXPECT_EQ(undo_check_in(*undone, "  ", kDay), Correction::NoReason);
    EXPECT_EQ(all<CheckInRecord>().size(), 2u);

    // Undoing the first check-in returns its hour to the recharge its entry names: the first goes
    // back to 已用 0, the second keeps the hour of the later check-in, and the balance is 4 + 1 = 5.
    ASSERT_EQ(undo_check_in(*undone, "点错了学生", kDay), Correction::Done);
    const std::vector<RechargeRecord> r = all<RechargeRecord>();
    EXPECT_EQ(r[0].已用, 0);  // the first paid it, not the last used
    EXPECT_EQ(r[1].已用, 1);
    ASSERT_EQ(all<CheckInRecord>().size(), 1u);
    const LedgerEntry last = entries(10001, "数学").back();
    EXPECT_EQ(last.动作, LedgerAction::UndoCheckIn);
    EXPECT_EQ(last.课时, 1);
    EXPECT_EQ(last.余额, 5);
    EXPECT_EQ(last.充值记录, first);
    EXPECT_EQ(last.原因, "点错了学生");
    (void)second;
    // A second desk undoing the same check-in finds it gone.
    EXPECT_EQ(undo_check_in(*undone, "点错了学生", kDay), Correction::NotFound);
    // Only the successful undo wrote an entry: two recharges, two check-ins and one undo make
    // five, while the blank-reason and repeated attempts added none.
    EXPECT_EQ(entries(10001, "数学").size(), 5u);
}

// A check-in with no ledger entry has no record of what paid it, so the hour goes to the most
// recently booked recharge that has hours used.
TEST_P(LedgerTest, ACheckInFromBeforeTheLedgerGivesItsHourToTheLastUsedRecord) {
    recharge(10001, "数学", 5);
    recharge(10001, "数学", 5, DateTime{kDay.seconds + 5});
    // Written behind the ledger's back, as the program did before it had one.
    ASSERT_TRUE(raw_run("打卡.edb", "INSERT INTO records(id, deleted, 学号, 姓名, 性别, 学科, 打卡) VALUES "
                                    "(1, 0, 10001, '张三', '男', '数学', '2024-02-01 09:00:00')",
                        "INSERT INTO records(id, deleted, \"学号\", \"姓名\", \"性别\", \"学科\", \"打卡\") VALUES "
                        "(1, false, 10001, '张三', '男', '数学', '2024-02-01 09:00:00')"));
    // Both recharges now show one hour used, so the undo has a real choice; the expected result is
    // the second recharge back at 0 and the first still at 1.
    ASSERT_TRUE(raw_run("充值.edb", "UPDATE records SET 已用 = 1", "UPDATE records SET \"已用\" = 1"));
    ASSERT_EQ(undo_check_in(1, "补录", kDay), Correction::Done);
    const std::vector<RechargeRecord> r = all<RechargeRecord>();
    EXPECT_EQ(r[0].已用, 1);
    EXPECT_EQ(r[1].已用, 0);
}

// Checked in before he had any hours of the subject: his entry names no recharge, and
// undoing it gives no hour to the one booked since, which paid nothing.
TEST_P(LedgerTest, UndoingACheckInThatNothingPaidGivesNoHourBack) {
    // A check-in with no hours of the subject is still accepted, and its entry names no recharge.
    ASSERT_EQ(check(10001, "数学", kDay), CheckInResult::CheckedIn);
    recharge(10001, "数学", 5, make_datetime(2024, 3, 2, 9));
    // Hours used since: a record the undo would pick if it did not go by the entry.
    ASSERT_TRUE(raw_run("充值.edb", "UPDATE records SET 已用 = 2", "UPDATE records SET \"已用\" = 2"));
    const auto undone = find_check_in_id(10001, "数学", kDay, true);
    ASSERT_TRUE(undone);
    // The undo's entry carries 课时 0, and its 余额 3 is read from the recharge as it now stands (5
    // hours less the 2 written directly), not from the entries before it.
    ASSERT_EQ(undo_check_in(*undone, "补录", kDay), Correction::Done);
    EXPECT_EQ(all<RechargeRecord>()[0].已用, 2);
    EXPECT_TRUE(all<CheckInRecord>().empty());
    const LedgerEntry last = entries(10001, "数学").back();
    EXPECT_EQ(last.动作, LedgerAction::UndoCheckIn);
    EXPECT_EQ(last.课时, 0);
    EXPECT_EQ(last.余额, 3);
    EXPECT_EQ(last.充值记录, 0);
}

// The rows run in order against one recharge and each sees what the rows before it left: the
// single check-in fixes 已用 at 1, so 0 and -5 are refused while 1 is the lowest accepted value.
TEST_P(LedgerTest, ARechargeIsCorrectedNeverBelowWhatIsUsed) {
    const int64_t id = recharge(10001, "数学", 100);
    ASSERT_EQ(check(10001, "数学", kDay), CheckInResult::CheckedIn);
    struct Case {
        double hours;
        std::string reason;
        Correction expected;
        double left;
    } cases[] = {
        {10, "", Correction::NoReason, 100},
        {0, "作废", Correction::BelowUsed, 100},
        {-5, "负数", Correction::BelowUsed, 100},
        {10, "多打了一个零", Correction::Done, 10},
        {1, "只剩已用的", Correction::Done, 1},
    };
    // A refused row must leave 课时 unchanged, which is why left repeats the value the previous row
    // left.
    for (const Case& c : cases) {
        EXPECT_EQ(correct_recharge(id, c.hours, c.reason, kDay), c.expected) << c.reason;
        EXPECT_EQ(all<RechargeRecord>()[0].课时, c.left) << c.reason;
    }
    // Only the two accepted corrections wrote entries: 100 to 10 gives -90 with 10 - 1 = 9 left,
    // and 10 to 1 gives -9 with 0 left, so the recharge, the check-in and these two make four.
    const std::vector<LedgerEntry> e = entries(10001, "数学");
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[2].动作, LedgerAction::CorrectRecharge);
    EXPECT_EQ(e[2].课时, -90);
    EXPECT_EQ(e[2].余额, 9);
    EXPECT_EQ(e[2].原因, "多打了一个零");
    EXPECT_EQ(e[3].余额, 0);
    // An id 100 past the only recharge matches no record.
    EXPECT_EQ(correct_recharge(id + 100, 5, "没有这条", kDay), Correction::NotFound);
}

TEST_P(LedgerTest, AnUnusedRechargeCanBeVoided) {
    const int64_t id = recharge(10001, "数学", 10);
    // With nothing used, 0 is not below 已用, so the whole recharge can be voided; the entry takes
    // off all 10 hours.
    ASSERT_EQ(correct_recharge(id, 0, "充错了学生", kDay), Correction::Done);
    EXPECT_EQ(balance(10001, "数学"), 0);
    EXPECT_EQ(entries(10001, "数学").back().课时, -10);
}

TEST_P(LedgerTest, AnEditedNameAndSexReachEveryCopy) {
    ASSERT_EQ(append_student({10001, "张三", true, "一中", "138", ""}, kDay), JointRun::Committed);
    recharge(10001, "数学", 10);
    ASSERT_EQ(check(10001, "数学", kDay), CheckInResult::CheckedIn);
    // The register keeps sex as a bool while the recharge and check-in copies keep text; the
    // checks below show false reaching the copies as "女".
    ASSERT_EQ(edit_student({10001, "张珊", false, "二中", "139", "转学"}, kDay), Correction::Done);
    const std::vector<StudentRecord> s = all<StudentRecord>();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].学号, 10001);
    EXPECT_EQ(s[0].姓名, "张珊");
    EXPECT_FALSE(s[0].性别);
    EXPECT_EQ(s[0].学校, "二中");
    EXPECT_EQ(all<RechargeRecord>()[0].姓名, "张珊");
    EXPECT_EQ(all<RechargeRecord>()[0].性别, "女");
    EXPECT_EQ(all<CheckInRecord>()[0].姓名, "张珊");
    // An unknown 学号 changes nothing and is reported as NotFound.
    EXPECT_EQ(edit_student({10002, "无此人", true, "", "", ""}, kDay), Correction::NotFound);
}

// Each accepted register change writes exactly one entry, in call order; the refused duplicate
// subject writes none, so six calls give five actions.
TEST_P(LedgerTest, EveryChangeOfTheRegisterIsInTheLedger) {
    ASSERT_EQ(append_subject("数学", kDay), JointRun::Committed);
    EXPECT_EQ(append_subject("数学", kDay), JointRun::Refused);
    ASSERT_EQ(append_student({10001, "张三", true, "", "", ""}, kDay), JointRun::Committed);
    ASSERT_EQ(remove_student(10001, kDay), JointRun::Committed);
    ASSERT_EQ(remove_subjects({"数学"}, kDay), JointRun::Committed);
    ASSERT_EQ(reset_business_data(kDay), JointRun::Committed);
    std::vector<std::string> actions;
    RecordStore store;
    ASSERT_TRUE(store.open_file("变更记录"));
    for (int64_t n = store.record_count(); n > 0; --n, store.skip()) actions.push_back(store.read_text("动作"));
    store.close_file();
    EXPECT_EQ(actions, (std::vector<std::string>{"添加学科", "添加学生", "删除学生", "删除学科", "恢复出厂设置"}));
}

TEST_P(LedgerTest, NoChangeIsMadeWithoutItsLedger) {
    // On the server the ledger is a table and is dropped over the admin connection; on SQLite it
    // is a file and is deleted.
    if (on_server()) ASSERT_TRUE(admin_->run("DROP TABLE qinghe.\"变更记录\""));
    else std::filesystem::remove("变更记录.edb");
    // Without the ledger neither change is made: the check-in reports NoLedgerFile, the recharge
    // reports Missing and names the ledger's layout, and neither record file gains a row.
    EXPECT_EQ(check(10001, "数学", kDay), CheckInResult::NoLedgerFile);
    const JointResult booked = book_recharge({10001, "张三", "男", kDay, "数学", 5, 0});
    EXPECT_EQ(booked, JointRun::Missing);
    EXPECT_EQ(booked.missing, &kLedgerLayout);
    EXPECT_TRUE(all<RechargeRecord>().empty());
    EXPECT_TRUE(all<CheckInRecord>().empty());
}

TEST_P(LedgerTest, ACorrectionWithoutItsLedgerNamesTheMissingFileAndChangesNothing) {
    const int64_t id = recharge(10001, "数学", 5);
    ASSERT_EQ(check(10001, "数学", kDay), CheckInResult::CheckedIn);
    const auto checked = find_check_in_id(10001, "数学", kDay, false);
    ASSERT_TRUE(checked);
    if (on_server()) ASSERT_TRUE(admin_->run("DROP TABLE qinghe.\"变更记录\""));
    else std::filesystem::remove("变更记录.edb");
    // A desk started anew: one kept connected knows the tables it has seen.
    pg::drop_idle_connections();
    // Both corrections are checked in one loop; problem is printed only when a check fails, to
    // show why.
    for (const CorrectionDone& done :
         {undo_check_in(*checked, "点错了", kDay), correct_recharge(id, 10, "多充了", kDay)}) {
        EXPECT_EQ(done, Correction::Missing);
        EXPECT_EQ(done.missing, &kLedgerLayout) << done.problem;
    }
    // The check-in is still there and the recharge still has 5 hours with 1 used, so a refused
    // correction changes nothing.
    EXPECT_EQ(all<CheckInRecord>().size(), 1u);
    ASSERT_EQ(all<RechargeRecord>().size(), 1u);
    EXPECT_EQ(all<RechargeRecord>()[0].课时, 5);
    EXPECT_EQ(all<RechargeRecord>()[0].已用, 1);
}

TEST_P(LedgerTest, AnOlderSchoolGetsAnEmptyLedgerAtItsFirstStartButALostOneIsNeverMadeAgain) {
    if (on_server()) ASSERT_TRUE(admin_->run("DROP TABLE qinghe.\"变更记录\""));
    else std::filesystem::remove("变更记录.edb");
    // A missing ledger beside the school's other files is created empty the first time, and later
    // starts find it present.
    const LedgerStart first = prepare_ledger(".");
    EXPECT_EQ(first.state, LedgerAtStart::Created) << first.problem;
    EXPECT_EQ(prepare_ledger(".").state, LedgerAtStart::Present);
    ASSERT_EQ(book_recharge({10001, "张三", "男", kDay, "数学", 5, 0}), JointRun::Committed);
    EXPECT_EQ(entries(10001, "数学").size(), 1u);
    // The rest works with files and a backup folder, which exist only on SQLite.
    if (on_server()) return;
    // The daily backup holds it: its loss is reported, not covered by a new one.
    std::filesystem::create_directories("备份/2024-02-29");
    std::filesystem::copy_file("变更记录.edb", "备份/2024-02-29/变更记录.edb");
    std::filesystem::remove("变更记录.edb");
    // A ledger that a backup holds but the folder lacks is reported Lost and is not recreated.
    EXPECT_EQ(prepare_ledger(".").state, LedgerAtStart::Lost);
    EXPECT_FALSE(std::filesystem::exists("变更记录.edb"));
    // A folder that holds no school at all gets nothing.
    for (const RecordLayout* layout : all_layouts()) std::filesystem::remove(std::string(layout->file_name));
    std::filesystem::remove_all("备份");
    EXPECT_EQ(prepare_ledger(".").state, LedgerAtStart::Present);
    EXPECT_FALSE(std::filesystem::exists("变更记录.edb"));
}

// Random recharges, check-ins, undos, corrections and edits: for every student and
// subject the 已用 over his recharges equals his charged check-ins, and the ledger's
// entries replay to the balance the recharge window shows.
TEST_P(LedgerTest, RandomChangesKeepHoursAndLedgerInStep) {
    // A fixed seed makes the sequence of changes repeat from run to run.
    std::mt19937 random(20240301);
    const double students[] = {10001, 10002, 10003};
    const std::string subjects[] = {"数学", "英语"};
    for (double n : students) ASSERT_EQ(append_student({static_cast<int32_t>(n), "学生", true, "", "", ""}, kDay), JointRun::Committed);
    int64_t clock = kDay.seconds;
    for (int step = 0; step < (on_server() ? 80 : 120); ++step) {
        // The clock moves one day each step, so every recharge and check-in gets its own time,
        // which the lookups by time need.
        clock += 86400;
        const double n = students[random() % 3];
        const std::string& s = subjects[random() % 2];
        // 0 books 1 to 3 hours, 1 and 2 check in (twice as often), 3 undoes a random check-in, and
        // 4 corrects a random recharge.
        switch (random() % 5) {
            case 0: recharge(n, s, 1 + random() % 3, DateTime{clock}); break;
            case 1:
            // The result is ignored; a check-in may go through with no hours paid, and the
            // invariants below allow for that.
            case 2: check(n, s, DateTime{clock}); break;
            case 3: {
                const std::vector<CheckInRecord> c = all<CheckInRecord>();
                if (c.empty()) break;
                const CheckInRecord& pick = c[random() % c.size()];
                const auto id = find_check_in_id(pick.学号, pick.学科, pick.打卡, false);
                ASSERT_TRUE(id);
                ASSERT_EQ(undo_check_in(*id, "撤销", DateTime{clock}), Correction::Done);
                break;
            }
            case 4: {
                RecordStore store;
                ASSERT_TRUE(store.open_file("充值"));
                const int64_t count = store.record_count();
                if (count == 0) break;
                // Skips a random count from the first record to land on a random recharge.
                for (int64_t k = static_cast<int64_t>(random() % count); k > 0; --k) store.skip();
                const int64_t id = store.record_id();
                const double used = store.read_number("已用");
                store.close_file();
                // New hours are 已用 plus 0 to 2, never below what is used, so the correction always
                // succeeds; adding 0 voids what was left.
                ASSERT_EQ(correct_recharge(id, used + random() % 3, "更正", DateTime{clock}), Correction::Done);
                break;
            }
        }
    }
    for (double n : students)
        for (const std::string& s : subjects) {
            // A check-in is charged when its entry names the recharge that paid it
            // (one made before the student had any recharge of the subject is not).
            std::map<int64_t, bool> paid;
            // Maps each check-in to whether its entry names a paying recharge.
            for (const LedgerEntry& e : entries(n, s))
                if (e.动作 == LedgerAction::CheckIn) paid[e.打卡记录] = e.充值记录 != 0;
            int charged = 0;
            for (const CheckInRecord& c : all<CheckInRecord>())
                if (c.学号 == n && c.学科 == s && paid[*find_check_in_id(n, s, c.打卡, false)]) ++charged;
            double used = 0;
            for (const RechargeRecord& r : all<RechargeRecord>())
                if (r.学号 == n && r.学科 == s) used += r.已用;
            EXPECT_EQ(used, charged) << n << s;
            double replayed = 0;
            // Each entry's 余额 must equal the running sum of 课时 up to it, and the last sum must
            // equal 课时 less 已用 over the recharges.
            for (const LedgerEntry& e : entries(n, s)) {
                replayed += e.课时;
                EXPECT_EQ(replayed, e.余额) << n << s;
            }
            EXPECT_EQ(replayed, balance(n, s)) << n << s;
        }
}

// Each test runs on both stores, and backend_name gives each run its name.
INSTANTIATE_TEST_SUITE_P(Stores, LedgerTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         testing_support::backend_name);

}  // namespace
}  // namespace qinghe
