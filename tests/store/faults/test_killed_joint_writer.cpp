// A writer killed with SIGKILL at random moments while it checks students in: each
// check-in record and the hour it charges are one commit over two files, so after any
// kill the number of check-in records equals the hours charged, every acknowledged
// check-in is there, and no journal is left once the next change has begun.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "fault_support.h"
#include "store/sqlite/joint_change.h"
#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"
#include "store/core/records.h"

namespace qinghe::faults {
namespace {

constexpr int kTrials = 400;
constexpr int kStarted = -1;  // what the writer reports once it runs

// Starts charge_until_killed on the two files (see charge_until_killed.cpp); its
// reports come through `reports`.
pid_t start_writer(const std::string& check_ins, const std::string& recharges, int first, int& reports) {
    return start_reporting_program({QINGHE_CHARGE_UNTIL_KILLED, check_ins, recharges, std::to_string(first)}, reports);
}

TEST(KilledJointWriter, CheckInsAndChargedHoursStayEqual) {
    TempFolder folder(TempFolder::Where::Memory);
    const std::string check_ins = folder.file(kJointFiles[0]);
    const std::string recharges = folder.file(kJointFiles[1]);
    ASSERT_TRUE(create_record_file(check_ins, kCheckInLayout));
    ASSERT_TRUE(create_record_file(recharges, kRechargeLayout));
    {
        RecordStore store;
        ASSERT_TRUE(store.open_file(recharges));
        // The charged record between two that must never change.
        for (double number : {2.0, 1.0, 3.0})
            ASSERT_TRUE(store.add_record(
                RechargeRecord{number, "学生", "男", make_datetime(2024, 1, 1), "一年级英语", 1e6, 0}.values()));
        store.close_file();
    }

    std::mt19937 rng(4242);
    std::uniform_int_distribution<long> delay(0, 6000);
    std::vector<int> acknowledged;
    int next = 0, trials_with_strays = 0;
    std::string first_stray;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        int reports = -1;
        const pid_t pid = start_writer(check_ins, recharges, next, reports);
        ASSERT_GT(pid, 0) << "cannot start " << QINGHE_CHARGE_UNTIL_KILLED;
        int n = 0;
        if (read(reports, &n, sizeof n) == sizeof n) sleep_microseconds(delay(rng));
        kill(pid, SIGKILL);
        while (read(reports, &n, sizeof n) == sizeof n) {
            if (n != kStarted) acknowledged.push_back(n);
        }
        close(reports);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, exit status " << WEXITSTATUS(status);

        // Opening each file rolls back its part of an interrupted commit.
        for (const std::string& path : {check_ins, recharges}) {
            RecordStore store;
            ASSERT_TRUE(store.open_file(path)) << path << " no longer opens as a record file";
            store.close_file();
        }
        std::vector<int> numbers;
        ASSERT_TRUE(read_numbered_file(check_ins, numbers));
        ASSERT_EQ(std::count(numbers.begin(), numbers.end(), -1), 0) << "a check-in record is not whole";
        ASSERT_TRUE(keeps_acknowledged(numbers, acknowledged));

        const auto used = numbers_of(recharges, "SELECT \"已用\" FROM records ORDER BY id");
        ASSERT_EQ(used.size(), 3u);
        ASSERT_EQ(used[1], static_cast<double>(numbers.size())) << "check-ins and charged hours differ";
        ASSERT_EQ(used[0], 0);
        ASSERT_EQ(used[2], 0);
        ASSERT_EQ(integrity_check(check_ins), "ok");
        ASSERT_EQ(integrity_check(recharges), "ok");

        // The next check-in's change removes what the kill left beside the files.
        {
            JointChange next_change;
            ASSERT_EQ(next_change.begin(check_ins, recharges), JointChange::Begin::Begun);
        }
        const auto left = files_besides_joint_files(folder.path());
        if (!left.empty() && trials_with_strays++ == 0) first_stray = left.front();
        acknowledged = numbers;
        next = numbers.empty() ? next : numbers.back() + 1;
    }
    EXPECT_EQ(trials_with_strays, 0) << "a file was left beside the record files after the next change began, "
                                        "first: "
                                     << first_stray;
    EXPECT_GT(acknowledged.size(), static_cast<size_t>(kTrials / 4)) << "the writer hardly got to commit";
    std::printf("%d trials, %zu check-ins in the file\n", kTrials, acknowledged.size());
}

}  // namespace
}  // namespace qinghe::faults
