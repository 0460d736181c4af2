// A front desk killed with SIGKILL at random moments while it checks in, undoes the
// check-in and corrects a recharge, over and over, and the same desk on a server that
// is stopped at random moments: each action and its ledger entry are one commit, so
// after any kill the hours used match the check-ins, and the ledger replays to the
// balance the records hold.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include "backend_test_support.h"
#include "fault_support.h"
#include "own_server.h"
#include "store/core/layouts.h"
#include "store/core/ledger.h"
#include "store/core/records.h"
#include "store/corrections.h"
#include "store/ledger_changes.h"
#include "store/pg/connection_file.h"
#include "store/record_store.h"
#include "store/sqlite/record_file.h"

namespace qinghe::faults {
namespace {

constexpr int kTrials = 80;

template <class Each>
void each_record(const RecordLayout& layout, Each&& each) {
    RecordStore store;
    ASSERT_TRUE(store.open_file(std::string(layout.file_name))) << layout.file_name << " no longer opens";
    for (int64_t n = store.record_count(); n > 0; --n, store.skip()) each(store);
    store.close_file();
}

// The records of the working folder's store after a kill: every check-in, undo and
// correction is there with its entry or not at all. The undo of a check-in the kill
// left standing is then done, as the desk would do it at its next start, so that
// each round begins without one.
void expect_every_action_whole() {
    int check_ins = 0;
    each_record(kCheckInLayout, [&](RecordStore&) { ++check_ins; });
    double hours = 0, used = 0;
    each_record(kRechargeLayout, [&](RecordStore& s) {
        hours = s.read_number(field::课时);
        used = s.read_number(field::已用);
    });
    double replayed = 0, last_balance = 0;
    int net_check_ins = 0;
    each_record(kLedgerLayout, [&](RecordStore& s) {
        const LedgerEntry e = LedgerEntry::read(s);
        replayed += e.课时;
        last_balance = e.余额;
        if (e.动作 == LedgerAction::CheckIn) ++net_check_ins;
        if (e.动作 == LedgerAction::UndoCheckIn) --net_check_ins;
    });
    ASSERT_EQ(used, check_ins) << "hours used and check-ins differ";
    ASSERT_EQ(net_check_ins, check_ins) << "a check-in or an undo without its entry";
    ASSERT_EQ(replayed, hours - used) << "the ledger does not replay to the balance";
    ASSERT_EQ(last_balance, hours - used);
    if (check_ins > 0) {
        ASSERT_EQ(check_ins, 1);
        RecordStore store;
        ASSERT_TRUE(store.open_file("打卡"));
        const int64_t id = store.record_id();
        store.close_file();
        ASSERT_EQ(undo_check_in(id, "补撤", make_datetime(2024, 1, 1)), Correction::Done);
    }
}

// Reads the corrector's reports until it is gone: the rounds it finished move `next`
// on and count in `done`.
void take_reports(int reports, int& next, int& done) {
    int n = 0;
    while (read(reports, &n, sizeof n) == sizeof n)
        if (n >= 0) next = n + 1, ++done;
    close(reports);
}

TEST(KilledCorrector, EveryActionLandsWithItsEntryOrNotAtAll) {
    TempFolder folder(TempFolder::Where::Memory);
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    for (const RecordLayout* layout : all_layouts()) ASSERT_TRUE(create_record_file(std::string(layout->file_name), *layout));
    ASSERT_EQ(book_recharge({1, "学生", "男", make_datetime(2023, 12, 1), "英语", 1000, 0}), JointRun::Committed);

    std::mt19937 rng(2424);
    // A round is three commits of three files each: the kills must reach into it, and past it.
    std::uniform_int_distribution<long> delay(0, 200000);
    int next = 0, done = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        int reports = -1;
        const pid_t pid = start_reporting_program(
            {QINGHE_CORRECT_UNTIL_KILLED, folder.path().string(), "1", std::to_string(next)}, reports);
        ASSERT_GT(pid, 0);
        int n = 0;
        if (read(reports, &n, sizeof n) == sizeof n) sleep_microseconds(delay(rng));
        kill(pid, SIGKILL);
        take_reports(reports, next, done);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, exit status " << WEXITSTATUS(status);
        ASSERT_NO_FATAL_FAILURE(expect_every_action_whole());
    }
    std::filesystem::current_path(was);
    EXPECT_GT(done, kTrials / 4) << "the writer hardly got to commit";
    std::printf("%d trials, %d rounds of check-in, undo and correction\n", kTrials, done);
}

// The same desk on a server that is stopped at once (as a crash would stop it) at a
// random moment of its rounds, then started again: whatever the stop cut off, a
// check-in, its undo or a correction, is there whole with its entry or not at all.
// The trials go on until the stop has met both an undo and a correction a few times.
TEST(KilledCorrector, OnAServerStoppedAtAnyMomentEveryActionLandsWithItsEntryOrNotAtAll) {
    testing_support::OwnServer server;
    ASSERT_FALSE(server.conninfo().empty()) << "no PostgreSQL server of the test's own";
    {
        pg::Connection admin(server.conninfo());
        admin.check_version = false;
        ASSERT_TRUE(admin.ready()) << admin.problem();
        ASSERT_TRUE(testing_support::create_school_tables(admin)) << admin.problem();
    }
    TempFolder folder(TempFolder::Where::Memory);
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    std::string problem;
    ASSERT_TRUE(write_connection_file(folder.path().string(), server.conninfo(), problem)) << problem;
    ASSERT_EQ(book_recharge({1, "学生", "男", make_datetime(2023, 12, 1), "英语", 1000, 0}), JointRun::Committed);

    constexpr int kFewest = 10, kMost = 60, kEachMet = 2;
    std::mt19937 rng(2425);
    // A round on the server takes a few milliseconds: the stops land anywhere in the
    // first few rounds.
    std::uniform_int_distribution<long> delay(0, 30000);
    std::map<int, int> failed_first;  // the corrector's exit status: which action the stop met
    int next = 0, done = 0, trial = 0;
    for (; trial < kMost; ++trial) {
        if (trial >= kFewest && failed_first[6] >= kEachMet && failed_first[7] >= kEachMet) break;
        SCOPED_TRACE("trial " + std::to_string(trial));
        int reports = -1;
        const pid_t pid = start_reporting_program(
            {QINGHE_CORRECT_UNTIL_KILLED, folder.path().string(), "1", std::to_string(next)}, reports);
        ASSERT_GT(pid, 0);
        int n = 0;
        if (read(reports, &n, sizeof n) == sizeof n) sleep_microseconds(delay(rng));
        ASSERT_TRUE(server.halt());
        take_reports(reports, next, done);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "the writer was killed by signal " << WTERMSIG(status);
        ASSERT_TRUE(WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4 || WEXITSTATUS(status) == 6 ||
                    WEXITSTATUS(status) == 7)
            << "exit status " << WEXITSTATUS(status);
        ++failed_first[WEXITSTATUS(status)];
        ASSERT_TRUE(server.resume());
        pg::drop_idle_connections();
        ASSERT_NO_FATAL_FAILURE(expect_every_action_whole());
    }
    std::filesystem::current_path(was);
    EXPECT_GE(failed_first[6], kEachMet) << "the stops never met an undo";
    EXPECT_GE(failed_first[7], kEachMet) << "the stops never met a correction";
    std::printf("%d stops, %d rounds; the stop met the check-in %d, finding it %d, the undo %d, the correction %d times\n",
                trial, done, failed_first[3], failed_first[4], failed_first[6], failed_first[7]);
}

}  // namespace
}  // namespace qinghe::faults
