// A writer killed with SIGKILL at random moments while it checks students in: each
// check-in record and the hour it charges are one commit over two files, so after any
// kill the number of check-in records equals the hours charged, every acknowledged
// check-in is there, and no journal is left once the next change has begun.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "fault_support.h"
#include "store/joint_change.h"
#include "store/layouts.h"
#include "store/record_file.h"
#include "store/records.h"

namespace qinghe::faults {
namespace {

constexpr int kTrials = 400;
constexpr int kStarted = -1;  // what the writer reports once it runs

pid_t start_writer(const std::string& check_ins, const std::string& recharges, int first, int& reports) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    const std::string first_text = std::to_string(first);
    char* argv[] = {const_cast<char*>(QINGHE_CHARGE_UNTIL_KILLED), const_cast<char*>(check_ins.c_str()),
                    const_cast<char*>(recharges.c_str()), const_cast<char*>(first_text.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    reports = fds[0];
    return pid;
}

void sleep_microseconds(long us) {
    timespec ts{us / 1000000, (us % 1000000) * 1000};
    nanosleep(&ts, nullptr);
}

// Runs one query that gives numbers, with the plain SQLite API.
std::vector<double> numbers_of(const std::string& path, const char* sql) {
    std::vector<double> numbers;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) numbers.push_back(sqlite3_column_double(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return numbers;
}

// Files in the folder besides the two record files (journals, super-journals).
std::vector<std::string> strays(const TempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "打卡.edb" && name != "充值.edb") names.push_back(name);
    }
    return names;
}

TEST(KilledJointWriter, CheckInsAndChargedHoursStayEqual) {
    TempFolder folder(TempFolder::Where::Memory);
    const std::string check_ins = folder.file("打卡.edb");
    const std::string recharges = folder.file("充值.edb");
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
        ASSERT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
        ASSERT_TRUE(std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end()) << "a record twice";
        ASSERT_TRUE(std::includes(numbers.begin(), numbers.end(), acknowledged.begin(), acknowledged.end()))
            << "an acknowledged check-in is lost";
        ASSERT_LE(numbers.size(), acknowledged.size() + 1);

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
        const auto left = strays(folder);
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
