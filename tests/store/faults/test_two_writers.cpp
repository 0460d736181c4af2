// Two processes appending to one file at the same time: the busy timeout makes each
// wait for the other, and no record of either is lost.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "fault_support.h"
#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"

namespace qinghe::faults {
namespace {

constexpr int kPerWriter = 300;

// Opens the file, says so through `ready_fd`, waits for the start signal (the `go`
// pipe closing), then appends first .. first+count-1.
[[noreturn]] void append_after_start(const std::string& path, int first, int count, int ready_fd, int go_fd) {
    RecordStore store;
    if (!store.open_file(path)) _exit(3);
    const char ready = 1;
    if (write(ready_fd, &ready, 1) != 1) _exit(5);
    char c;
    while (read(go_fd, &c, 1) > 0) {
    }
    // A short random pause after each append, as between two actions of a user, gives
    // the other writer's busy handler its turn now and then: without it one writer may
    // hold the lock for all of its appends in a row.
    std::mt19937 rng(static_cast<unsigned>(first));
    std::uniform_int_distribution<long> pause_us(0, 400);
    for (int n = first; n < first + count; ++n) {
        if (!store.add_record(numbered_record(n))) _exit(4);
        const timespec pause{0, pause_us(rng) * 1000};
        nanosleep(&pause, nullptr);
    }
    store.close_file();
    _exit(0);
}

TEST(TwoWriters, BothAppendAllTheirRecords) {
    // In memory each commit is short, so the two writers meet far more often.
    TempFolder folder(TempFolder::Where::Memory);
    const std::string path = folder.file("打卡.edb");
    ASSERT_TRUE(create_record_file(path, kCheckInLayout));

    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const int firsts[] = {0, 100000};
    std::vector<pid_t> writers;
    for (int first : firsts) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            close(go[1]);
            append_after_start(path, first, kPerWriter, ready[1], go[0]);
        }
        writers.push_back(pid);
    }
    close(ready[1]);
    close(go[0]);
    // Both have the file open before either appends.
    char c;
    for (size_t i = 0; i < writers.size(); ++i) EXPECT_EQ(read(ready[0], &c, 1), 1) << "a writer did not open the file";
    close(ready[0]);
    close(go[1]);
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a writer failed: 3 = could not open, 4 = add_record returned false; status " << status;
    }

    std::vector<int> numbers;
    ASSERT_TRUE(read_numbered_file(path, numbers));
    ASSERT_EQ(numbers.size(), 2u * kPerWriter);
    // Each writer's records are all there, whole, in the order it wrote them.
    for (int first : firsts) {
        std::vector<int> own;
        std::copy_if(numbers.begin(), numbers.end(), std::back_inserter(own),
                     [&](int n) { return n >= first && n < first + kPerWriter; });
        std::vector<int> expected(kPerWriter);
        std::iota(expected.begin(), expected.end(), first);
        EXPECT_EQ(own, expected);
    }
    // They did run at the same time: the records interleave.
    int switches = 0;
    for (size_t i = 1; i < numbers.size(); ++i) switches += (numbers[i] >= 100000) != (numbers[i - 1] >= 100000);
    EXPECT_GT(switches, 1);
    std::printf("the file switches %d times from one writer's records to the other's\n", switches);
    EXPECT_EQ(leftover_files(path), std::vector<std::string>{});
    EXPECT_EQ(integrity_check(path), "ok");
}

}  // namespace
}  // namespace qinghe::faults
