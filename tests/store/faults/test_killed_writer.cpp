// A writer killed with SIGKILL at random moments while it appends durably: whatever
// add_record acknowledged is in the file, and nothing half-written is.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "fault_support.h"
#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"

namespace qinghe::faults {
namespace {

constexpr int kTrials = 1000;
constexpr int kOpened = -1;  // what the writer reports once its file is open

// Starts append_until_killed on the file (see append_until_killed.cpp); its reports
// come through `reports`.
pid_t start_writer(const std::string& path, int first, int& reports) {
    return start_reporting_program({QINGHE_APPEND_UNTIL_KILLED, path, std::to_string(first)}, reports);
}

using Clock = std::chrono::steady_clock;
long microseconds_since(Clock::time_point t) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t).count());
}

// Times a writer on a file of its own: from its start until its file is open, and
// the average time of one append after that.
void time_a_writer(const std::string& path, long& open_us, long& append_us) {
    open_us = append_us = 1000;
    int reports = -1;
    const auto start = Clock::now();
    const pid_t pid = create_record_file(path, kCheckInLayout) ? start_writer(path, 0, reports) : -1;
    if (pid < 0) return;
    int n = 0;
    if (read(reports, &n, sizeof n) == sizeof n) open_us = microseconds_since(start);
    const auto opened = Clock::now();
    int appends = 0;
    while (appends < 20 && read(reports, &n, sizeof n) == sizeof n) ++appends;
    if (appends > 0) append_us = microseconds_since(opened) / appends;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(reports);
}

// The numbers of all records in file order, read with the plain SQLite API.
std::vector<int> stored_numbers(const std::string& path) {
    const std::vector<double> numbers = numbers_of(path, "SELECT \"学号\" FROM records ORDER BY id");
    return std::vector<int>(numbers.begin(), numbers.end());
}

TEST(KilledWriter, AcknowledgedRecordsSurviveAndNothingHalfWrittenRemains) {
    // A killed process loses nothing the kernel already holds, so syncs play no part
    // here: memory keeps each trial short.
    TempFolder folder(TempFolder::Where::Memory);
    const std::string path = folder.file("打卡.edb");
    ASSERT_TRUE(create_record_file(path, kCheckInLayout));

    long open_us = 0, append_us = 0;
    time_a_writer(folder.file("试跑.edb"), open_us, append_us);
    std::printf("a writer opens in %.1f ms and appends every %.2f ms\n", open_us / 1000.0, append_us / 1000.0);

    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<long> while_opening(0, open_us);
    std::uniform_int_distribution<long> while_appending(0, 4 * append_us);

    std::vector<int> acknowledged;
    int next = 0, kills_while_appending = 0, trials_with_leftovers = 0;
    std::string first_leftover;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        int reports = -1;
        const pid_t pid = start_writer(path, next, reports);
        ASSERT_GT(pid, 0) << "cannot start " << QINGHE_APPEND_UNTIL_KILLED;
        // Most kills come within the first few appends, at any moment of a commit;
        // some while the writer is still opening the file.
        int n = 0;
        if (percent(rng) < 10) {
            sleep_microseconds(while_opening(rng));
        } else if (read(reports, &n, sizeof n) == sizeof n) {
            sleep_microseconds(while_appending(rng));
            ++kills_while_appending;
        }
        kill(pid, SIGKILL);
        while (read(reports, &n, sizeof n) == sizeof n) {
            if (n != kOpened) acknowledged.push_back(n);
        }
        close(reports);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, exit status " << WEXITSTATUS(status)
                                         << " (3: the file would not open, 4: add_record returned false)";

        // The file opens as a record file (a hot journal is rolled back, not mistaken
        // for damage). Acknowledged records are all there, each once, in the order
        // written; at most the one being acknowledged when the kill came is there
        // unacknowledged.
        RecordStore store;
        ASSERT_TRUE(store.open_file(path)) << "no longer opens as a record file";
        const std::vector<int> numbers = stored_numbers(path);
        ASSERT_TRUE(keeps_acknowledged(numbers, acknowledged));
        acknowledged = numbers;
        // What this writer added is whole, field by field.
        const auto added = std::count_if(numbers.begin(), numbers.end(), [&](int n) { return n >= next; });
        if (added > 0) ASSERT_TRUE(store.find_next({Condition::number_equals("学号", next)}));
        for (int i = 0; i < added; ++i, store.skip()) ASSERT_EQ(read_numbered_record(store), next + i);
        store.close_file();

        // Counted rather than stopping the trials, so that the other checks go on.
        const auto leftovers = leftover_files(path);
        if (!leftovers.empty() && trials_with_leftovers++ == 0) first_leftover = leftovers.front();
        ASSERT_EQ(integrity_check(path), "ok");
        next = numbers.empty() ? next : numbers.back() + 1;
    }
    // In the end every record, old ones included, is still whole.
    std::vector<int> numbers;
    ASSERT_TRUE(read_numbered_file(path, numbers));
    EXPECT_EQ(numbers, acknowledged);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), -1), 0);

    EXPECT_EQ(trials_with_leftovers, 0) << "a file was still beside the record file after the next open and "
                                           "close, first: "
                                        << first_leftover;
    std::printf("%d trials (%d killed while appending), %zu records in the file\n", kTrials, kills_while_appending,
                acknowledged.size());
}

}  // namespace
}  // namespace qinghe::faults
