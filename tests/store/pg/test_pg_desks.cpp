// Two desks on one server at the same moment: separate processes checking the same
// student in, and adding students, at once.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "desk_processes.h"
#include "store/core/layouts.h"
#include "store/pg/connection.h"
#include "store/desk_actions.h"
#include "store/ledger_start.h"
#include "store/pg/desk_transactions.h"
#include "store/pg/schema.h"
#include "store/record_store.h"
#include "store/core/records.h"

namespace qinghe {
namespace {

using testing_support::Backend;
using testing_support::run_desks;

class DesksTest : public testing_support::BackendFolderTest {
protected:
    void SetUp() override {
        BackendFolderTest::SetUp();
        for (const RecordLayout* layout : all_layouts()) ASSERT_TRUE(create_file(std::string(layout->file_name), *layout));
    }
};

TEST_P(DesksTest, TwoDesksCheckingTheSameStudentInChargeEachCheckInOnceAndNeverTwiceADay) {
    constexpr int kDays = 200;
    {
        RecordStore s;
        ASSERT_TRUE(s.open_file("充值"));
        // A second student's recharge of the same subject is never touched.
        ASSERT_TRUE(s.add_record({Value::number(10002), Value::text("乙"), Value::text("女"),
                                  Value::datetime(make_datetime(2024, 1, 1)), Value::text("数学"), Value::number(500),
                                  Value::number(0)}));
        ASSERT_TRUE(s.add_record({Value::number(10001), Value::text("甲"), Value::text("男"),
                                  Value::datetime(make_datetime(2024, 1, 1)), Value::text("数学"), Value::number(500),
                                  Value::number(0.5)}));
    }
    const std::string folder = folder_.path().string();
    // Each desk checks the student in on each of the 200 days; they race for every day.
    const std::vector<int> written = run_desks(2, [&](int desk) {
        int done = 0;
        for (int day = 0; day < kDays; ++day) {
            CheckInValues v{10001, "甲", "男", "数学", make_datetime(2024, 3, 1 + day, 8 + desk, 0, 0)};
            const ServerCheckIn r = server_check_in(folder, v);
            if (r.outcome == CheckInOutcome::Failed) return 255;
            if (r.outcome == CheckInOutcome::CheckedIn) {
                if (!r.hour_charged) return 255;
                ++done;
            }
        }
        return done;
    });
    ASSERT_EQ(written.size(), 2u);
    ASSERT_NE(written[0], 255);
    ASSERT_NE(written[1], 255);
    EXPECT_EQ(written[0] + written[1], kDays);

    EXPECT_EQ(raw("打卡.edb", "SELECT count(*) FROM records"), std::vector<std::string>{std::to_string(kDays)});
    EXPECT_EQ(raw("打卡.edb", "SELECT count(DISTINCT \"打卡\"::date) FROM records"),
              std::vector<std::string>{std::to_string(kDays)});
    EXPECT_EQ(raw("充值.edb", "SELECT \"学号\" || ':' || \"已用\" FROM records ORDER BY id"),
              (std::vector<std::string>{"10002:0", "10001:200.5"}));
    // The ids of the check-ins follow the file order without a gap.
    EXPECT_EQ(raw("打卡.edb", "SELECT max(id) FROM records"), std::vector<std::string>{std::to_string(kDays)});
}

// Two desks double-click the same student at the same moment, for 50 students each
// with one hour left, through the desk action the check-in window calls: each student
// is checked in once, his last hour charged once, and the other desk is told he is
// already checked in today.
TEST_P(DesksTest, TwoDesksRacingForTheLastHourChargeItOnceAndTheLoserIsToldAlreadyToday) {
    constexpr int kStudents = 50;
    {
        RecordStore s;
        ASSERT_TRUE(s.open_file("充值"));
        for (int i = 0; i < kStudents; ++i)
            ASSERT_TRUE(s.add_record(
                RechargeRecord{10001.0 + i, "生", "男", make_datetime(2024, 1, 1), "数学", 5, 4}.values()));
    }
    const std::string folder = folder_.path().string();
    // Exit status: the desk's check-ins that went through; the refused ones must all be
    // "already today", anything else is 255.
    const std::vector<int> won = run_desks(2, [&](int desk) {
        if (::chdir(folder.c_str()) != 0) return 255;
        int checked_in = 0;
        for (int i = 0; i < kStudents; ++i) {
            const CheckInDone done =
                check_in({10001.0 + i, "生", "男", "数学", make_datetime(2024, 3, 1, 9, desk, 0)});
            if (done.result == CheckInResult::CheckedIn) ++checked_in;
            else if (done.result != CheckInResult::AlreadyToday) return 255;
        }
        return checked_in;
    });
    ASSERT_EQ(won.size(), 2u);
    ASSERT_NE(won[0], 255);
    ASSERT_NE(won[1], 255);
    EXPECT_EQ(won[0] + won[1], kStudents);
    EXPECT_EQ(raw("打卡.edb", "SELECT count(DISTINCT \"学号\") || '/' || count(*) FROM records"),
              std::vector<std::string>{std::to_string(kStudents) + "/" + std::to_string(kStudents)});
    EXPECT_EQ(raw("充值.edb", "SELECT count(*) FROM records WHERE \"已用\" <> 5"), std::vector<std::string>{"0"});
}

TEST_P(DesksTest, ASecondCheckInOnTheSameDayChangesNothingAndOneWithoutRechargeChargesNothing) {
    {
        RecordStore s;
        ASSERT_TRUE(s.open_file("充值"));
        // The first record is used up; the hour goes to the second.
        ASSERT_TRUE(s.add_record({Value::number(10001), Value::text("甲"), Value::text("男"),
                                  Value::datetime(make_datetime(2024, 1, 1)), Value::text("数学"), Value::number(2),
                                  Value::number(2)}));
        ASSERT_TRUE(s.add_record({Value::number(10001.00000001), Value::text("甲"), Value::text("男"),
                                  Value::datetime(make_datetime(2024, 2, 1)), Value::text("数学"), Value::number(5),
                                  Value::number(2.5)}));
    }
    const std::string folder = folder_.path().string();
    CheckInValues v{10001, "甲", "男", "数学", make_datetime(2024, 3, 1, 23, 59, 59)};
    ServerCheckIn r = server_check_in(folder, v);
    EXPECT_EQ(r.outcome, CheckInOutcome::CheckedIn) << r.problem;
    EXPECT_TRUE(r.hour_charged);
    v.time = make_datetime(2024, 3, 1, 0, 0, 0);
    EXPECT_EQ(server_check_in(folder, v).outcome, CheckInOutcome::AlreadyToday);
    // Another subject, or the next day, is a new check-in.
    v.time = make_datetime(2024, 3, 2);
    EXPECT_EQ(server_check_in(folder, v).outcome, CheckInOutcome::CheckedIn);
    v.subject = "英语";
    r = server_check_in(folder, v);
    EXPECT_EQ(r.outcome, CheckInOutcome::CheckedIn);
    EXPECT_FALSE(r.hour_charged);
    EXPECT_EQ(raw("充值.edb", "SELECT \"已用\" FROM records ORDER BY id"), (std::vector<std::string>{"2", "4.5"}));
    EXPECT_EQ(raw("打卡.edb", "SELECT \"学科\" || ' ' || \"打卡\" FROM records ORDER BY id"),
              (std::vector<std::string>{"数学 2024-03-01 23:59:59", "数学 2024-03-02 00:00:00",
                                        "英语 2024-03-02 00:00:00"}));
}

// A check-in locks its student and subject only: a desk checking in another student
// at the same moment, or a VACUUM holding its lock on both tables, makes it wait for
// nothing (the old table lock waited out the lock timeout and failed).
TEST_P(DesksTest, ACheckInWaitsNeitherForAnotherStudentsCheckInNorForAVacuum) {
    {
        RecordStore s;
        ASSERT_TRUE(s.open_file("充值"));
        ASSERT_TRUE(s.add_record(RechargeRecord{10001, "甲", "男", make_datetime(2024, 1, 1), "数学", 5, 0}.values()));
        ASSERT_TRUE(s.add_record(RechargeRecord{10002, "乙", "女", make_datetime(2024, 1, 1), "数学", 5, 0}.values()));
    }
    const std::string folder = folder_.path().string();
    auto other = std::make_unique<pg::Connection>(conninfo_);
    ASSERT_TRUE(other->ready()) << other->problem();
    // Another desk in the middle of checking in 甲: its lock taken, its check-in and
    // ledger entry written under the next ids and not yet committed; and a VACUUM's
    // lock on both tables.
    ASSERT_TRUE(other->run("BEGIN"));
    ASSERT_TRUE(other->run("SELECT pg_advisory_xact_lock(hashtext('数学'), 10001)"));
    ASSERT_TRUE(other->run("INSERT INTO " + pg::table_identifier("打卡") +
                           "(id, deleted, \"学号\", \"姓名\", \"性别\", \"学科\", \"打卡\") SELECT " +
                           pg::next_id_sql("打卡") + ", false, 10001, '甲', '男', '数学', '2024-03-01 08:00:00'"));
    ASSERT_TRUE(other->run("INSERT INTO " + pg::table_identifier("变更记录") + "(id, deleted) SELECT " +
                           pg::next_id_sql("变更记录") + ", false"));
    ASSERT_TRUE(other->run("LOCK TABLE " + pg::table_identifier("打卡") + ", " + pg::table_identifier("充值") +
                           " IN SHARE UPDATE EXCLUSIVE MODE"));
    const ServerCheckIn r = server_check_in(folder, {10002, "乙", "女", "数学", make_datetime(2024, 3, 1, 9)});
    EXPECT_EQ(r.outcome, CheckInOutcome::CheckedIn) << r.problem;
    EXPECT_TRUE(r.hour_charged);
    ASSERT_TRUE(other->run("COMMIT"));
    EXPECT_EQ(raw("充值.edb", "SELECT \"已用\" FROM records ORDER BY id"), (std::vector<std::string>{"0", "1"}));
    // The ids the other desk took were passed over, not waited for.
    EXPECT_EQ(raw("打卡.edb", "SELECT id || ' ' || \"姓名\" FROM records ORDER BY id"),
              (std::vector<std::string>{"1 甲", "2 乙"}));
    EXPECT_EQ(raw("变更记录.edb", "SELECT id || ' ' || coalesce(\"姓名\", '') FROM records ORDER BY id"),
              (std::vector<std::string>{"1 ", "2 乙"}));
}

// A school's tables set up before each had its id sequence: its desks go on checking
// in, and the next start adds the sequences, from which the ids carry on after the last.
TEST_P(DesksTest, ASchoolFromBeforeTheIdSequencesGetsThemAtItsNextStart) {
    {
        RecordStore s;
        ASSERT_TRUE(s.open_file("充值"));
        ASSERT_TRUE(s.add_record(RechargeRecord{10001, "甲", "男", make_datetime(2024, 1, 1), "数学", 5, 0}.values()));
    }
    const std::string folder = folder_.path().string();
    pg::Connection owner(conninfo_);
    ASSERT_TRUE(owner.ready()) << owner.problem();
    const auto sequences = [&] {
        pg::Result r = owner.exec("SELECT count(*) FROM pg_class WHERE relkind = 'S' AND relnamespace = 'qinghe'::regnamespace");
        return r ? std::string(PQgetvalue(r.get(), 0, 0)) : std::string("?");
    };
    const std::string all_of_them = sequences();
    ASSERT_TRUE(owner.run("DROP SEQUENCE " + pg::id_sequence_identifier("打卡") + ", " +
                          pg::id_sequence_identifier("变更记录")));
    EXPECT_EQ(server_check_in(folder, {10001, "甲", "男", "数学", make_datetime(2024, 3, 1, 9)}).outcome,
              CheckInOutcome::CheckedIn);
    EXPECT_EQ(prepare_ledger(folder).state, LedgerAtStart::Present);
    EXPECT_EQ(sequences(), all_of_them);
    EXPECT_EQ(server_check_in(folder, {10001, "甲", "男", "数学", make_datetime(2024, 3, 2, 9)}).outcome,
              CheckInOutcome::CheckedIn);
    EXPECT_EQ(raw("打卡.edb", "SELECT id FROM records ORDER BY id"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(raw("充值.edb", "SELECT \"已用\" FROM records"), std::vector<std::string>{"2"});
}

// Another program holding the check-in table (a VACUUM FULL, a manual LOCK): the
// desk waits for it once more after the lock timeout, then is told the server is busy,
// and nothing is half written. Once the lock goes, the same check-in goes through.
TEST_P(DesksTest, ACheckInBehindAHeldTableLockSaysTheServerIsBusyAndWritesNothing) {
    {
        RecordStore s;
        ASSERT_TRUE(s.open_file("充值"));
        ASSERT_TRUE(s.add_record(RechargeRecord{10001, "甲", "男", make_datetime(2024, 1, 1), "数学", 5, 0}.values()));
    }
    const std::string folder = folder_.path().string();
    auto other = std::make_unique<pg::Connection>(conninfo_);
    other->check_version = false;
    ASSERT_TRUE(other->ready()) << other->problem();
    ASSERT_TRUE(other->run("BEGIN"));
    ASSERT_TRUE(other->run("LOCK TABLE " + pg::table_identifier("打卡") + " IN ACCESS EXCLUSIVE MODE"));
    const CheckInValues v{10001, "甲", "男", "数学", make_datetime(2024, 3, 1, 9)};
    const ServerCheckIn busy = server_check_in(folder, v);
    EXPECT_EQ(busy.outcome, CheckInOutcome::Failed);
    const std::string first_line = busy.problem.substr(0, busy.problem.find('\n'));
    EXPECT_TRUE(first_line.starts_with("数据库服务器 ") &&
                first_line.ends_with(" 正忙：要用的记录被其他程序占用，请稍后再试"))
        << busy.problem;
    EXPECT_NE(busy.problem.find("lock timeout"), std::string::npos) << busy.problem;
    ASSERT_TRUE(other->run("ROLLBACK"));
    EXPECT_EQ(raw("充值.edb", "SELECT \"已用\" FROM records"), std::vector<std::string>{"0"});
    EXPECT_EQ(server_check_in(folder, v).outcome, CheckInOutcome::CheckedIn);
    EXPECT_EQ(raw("充值.edb", "SELECT \"已用\" FROM records"), std::vector<std::string>{"1"});
}

// The schema a desk checked at its connect stays as it was while the desk is
// connected: an upgrade cannot take the schema's lock while any desk holds it, and a
// desk cannot connect while an upgrade holds it.
TEST_P(DesksTest, TheSchemaCannotChangeUnderAConnectedDesk) {
    pg::drop_idle_connections();
    auto upgrade = std::make_unique<pg::Connection>(conninfo_);
    upgrade->check_version = false;
    ASSERT_TRUE(upgrade->ready()) << upgrade->problem();
    std::string why;
    {
        RecordStore desk;
        ASSERT_TRUE(desk.open_file("学生")) << open_error_text(RecordStore::last_open_error());
        EXPECT_FALSE(pg::lock_schema_for_change(*upgrade, why));
        EXPECT_EQ(why, "还有 1 个连接（前台的程序）在用数据库服务器上的数据：请先关闭所有前台的青禾班务通");
    }
    // The desk's connection, kept for its next open, still holds the schema.
    EXPECT_FALSE(pg::lock_schema_for_change(*upgrade, why));
    pg::drop_idle_connections();
    // A closed session lets go of its locks a moment after the close returns.
    bool locked = false;
    for (int tries = 0; !locked && tries < 200; ++tries) {
        locked = pg::lock_schema_for_change(*upgrade, why);
        if (!locked) ::usleep(20000);
    }
    ASSERT_TRUE(locked) << why;

    RecordStore late;
    EXPECT_FALSE(late.open_file("学生"));
    EXPECT_EQ(RecordStore::last_open_error().failure, OpenFailure::Server);
    EXPECT_NE(RecordStore::last_open_error().detail.find("的数据正在升级，请稍后再连接"), std::string::npos)
        << RecordStore::last_open_error().detail;
    upgrade.reset();  // the upgrade is over
    EXPECT_TRUE(late.open_file("学生")) << open_error_text(RecordStore::last_open_error());
}

// Processes that wait for each other at a line before going on together.
class SharedBarrier {
public:
    explicit SharedBarrier(int processes) {
        void* memory = ::mmap(nullptr, sizeof(pthread_barrier_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        barrier_ = static_cast<pthread_barrier_t*>(memory);
        pthread_barrierattr_t shared;
        pthread_barrierattr_init(&shared);
        pthread_barrierattr_setpshared(&shared, PTHREAD_PROCESS_SHARED);
        pthread_barrier_init(barrier_, &shared, static_cast<unsigned>(processes));
        pthread_barrierattr_destroy(&shared);
    }
    ~SharedBarrier() {
        pthread_barrier_destroy(barrier_);
        ::munmap(barrier_, sizeof(pthread_barrier_t));
    }
    SharedBarrier(const SharedBarrier&) = delete;
    SharedBarrier& operator=(const SharedBarrier&) = delete;
    void wait() { pthread_barrier_wait(barrier_); }

private:
    pthread_barrier_t* barrier_ = nullptr;
};

// Eight desks checking in eight different students at the same moment, day after day:
// every check-in lands once, whoever takes the next id first, and the ids stay gapless.
TEST_P(DesksTest, DesksCheckingInDifferentStudentsAtOnceEachLandOnce) {
    constexpr int kDesks = 8;
    constexpr int kDays = 25;
    SharedBarrier together(kDesks);
    {
        RecordStore s;
        ASSERT_TRUE(s.open_file("充值"));
        for (int i = 0; i < kDesks; ++i)
            ASSERT_TRUE(s.add_record(
                RechargeRecord{10001.0 + i, "生", "男", make_datetime(2024, 1, 1), "数学", 500, 0}.values()));
    }
    const std::string folder = folder_.path().string();
    const std::vector<int> results = run_desks(kDesks, [&](int desk) {
        // Each desk is connected before the first race, as a desk whose window is open.
        RecordStore opened;
        if (!opened.open_file("打卡")) return 255;
        int done = 0;
        for (int day = 0; day < kDays; ++day) {
            together.wait();  // every desk goes on, not returns, so that none waits here for ever
            const ServerCheckIn r =
                server_check_in(folder, {10001.0 + desk, "生", "男", "数学", make_datetime(2024, 3, 1 + day, 9)});
            if (r.outcome == CheckInOutcome::CheckedIn && r.hour_charged) ++done;
        }
        return done;
    });
    EXPECT_EQ(results, std::vector<int>(kDesks, kDays));
    EXPECT_EQ(raw("打卡.edb", "SELECT count(DISTINCT \"学号\") || ' ' || count(*) || ' ' || max(id) FROM records"),
              std::vector<std::string>{"8 200 200"});
    EXPECT_EQ(raw("充值.edb", "SELECT sum(\"已用\") FROM records"), std::vector<std::string>{"200"});
}

// A deleted student's recharges and check-ins stay, so a number they name is never
// given again, as the register window's rule has it.
TEST_P(DesksTest, ANewStudentSkipsNumbersThatOnlyRechargesOrCheckInsName) {
    auto add_check_in = [](double number) {
        RecordStore s;
        ASSERT_TRUE(s.open_file("打卡"));
        ASSERT_TRUE(s.add_record(CheckInRecord{number, "旧生", "男", "数学", make_datetime(2024, 1, 2)}.values()));
    };
    auto add_recharge = [](double number) {
        RecordStore s;
        ASSERT_TRUE(s.open_file("充值"));
        ASSERT_TRUE(
            s.add_record(RechargeRecord{number, "旧生", "男", make_datetime(2024, 1, 1), "数学", 10, 0}.values()));
    };
    const std::string folder = folder_.path().string();
    std::string problem;
    // An empty register: 10001 (within 1e-7) and 10002 are named, so the first student
    // gets 10003.
    add_check_in(10001.00000005);
    add_recharge(10002);
    EXPECT_EQ(server_add_student(folder, "甲", true, "", "", "", problem), 10003) << problem;
    // 10004.4 names no whole number; numbers below the last record's do not count.
    add_recharge(10004.4);
    add_check_in(9000);
    EXPECT_EQ(server_add_student(folder, "乙", false, "", "", "", problem), 10004) << problem;
    // A run of named numbers, mixed with one a student holds.
    add_recharge(10005);
    add_check_in(10006);
    {
        RecordStore s;
        ASSERT_TRUE(s.open_file("学生"));
        ASSERT_TRUE(s.add_record({Value::integer(10004), Value::text("丙")}));
        ASSERT_TRUE(s.add_record({Value::integer(10003), Value::text("丁")}));
    }
    add_recharge(10007);
    EXPECT_EQ(server_add_student(folder, "戊", true, "", "", "", problem), 10008) << problem;
    // A check-in table that is not there is passed over.
    ASSERT_TRUE(raw_run("打卡.edb", "DROP TABLE records"));
    add_recharge(10010);
    EXPECT_EQ(server_add_student(folder, "己", true, "", "", "", problem), 10009) << problem;
    EXPECT_EQ(server_add_student(folder, "庚", true, "", "", "", problem), 10011) << problem;
    EXPECT_EQ(raw("学生.edb", "SELECT \"学号\" || \"姓名\" FROM records ORDER BY id"),
              (std::vector<std::string>{"10003甲", "10004乙", "10004丙", "10003丁", "10008戊", "10009己", "10011庚"}));
}

TEST_P(DesksTest, TwoDesksAddingStudentsAtOnceNeverGiveOneNumberTwice) {
    constexpr int kEach = 100;
    {
        // The next number follows the last record's, skipping numbers already held.
        RecordStore s;
        ASSERT_TRUE(s.open_file("学生"));
        ASSERT_TRUE(s.add_record({Value::integer(10003), Value::text("丙")}));
        ASSERT_TRUE(s.add_record({Value::integer(10001), Value::text("甲")}));
    }
    {
        // Numbers a deleted student's records name, in the range the desks race through.
        RecordStore s;
        ASSERT_TRUE(s.open_file("充值"));
        ASSERT_TRUE(
            s.add_record(RechargeRecord{10050, "旧生", "男", make_datetime(2024, 1, 1), "数学", 10, 0}.values()));
        ASSERT_TRUE(s.open_file("打卡"));
        ASSERT_TRUE(s.add_record(CheckInRecord{10100, "旧生", "男", "数学", make_datetime(2024, 1, 2)}.values()));
    }
    const std::string folder = folder_.path().string();
    std::string problem;
    EXPECT_EQ(server_add_student(folder, "乙", false, "", "", "", problem), 10002) << problem;
    const std::vector<int> added = run_desks(2, [&](int desk) {
        for (int i = 0; i < kEach; ++i) {
            std::string why;
            if (!server_add_student(folder, "desk" + std::to_string(desk), desk == 0, "", "", "", why)) return 255;
        }
        return 0;
    });
    EXPECT_EQ(added, (std::vector<int>{0, 0}));
    const std::vector<std::string> numbers = raw("学生.edb", "SELECT \"学号\" FROM records ORDER BY id");
    ASSERT_EQ(numbers.size(), 3u + 2 * kEach);
    const std::set<std::string> distinct(numbers.begin(), numbers.end());
    EXPECT_EQ(distinct.size(), numbers.size());
    EXPECT_FALSE(distinct.contains("10050"));
    EXPECT_FALSE(distinct.contains("10100"));
    EXPECT_EQ(numbers.back(), std::to_string(10003 + 2 * kEach + 2));
}

INSTANTIATE_TEST_SUITE_P(Server, DesksTest, ::testing::Values(Backend::Postgres), testing_support::backend_name);

}  // namespace
}  // namespace qinghe
