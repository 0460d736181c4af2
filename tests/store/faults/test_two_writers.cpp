// Two processes appending to one file at the same time: the busy timeout makes each
// wait for the other, and no record of either is lost.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>

#include "fault_support.h"
#include "store/layouts.h"
#include "store/record_file.h"

namespace qinghe::faults {
namespace {

constexpr int kPerWriter = 500;

// Waits for the start signal (the pipe closing), then appends first .. first+count-1.
[[noreturn]] void append_after_start(const std::string& path, int first, int count, int start_fd) {
    char c;
    while (read(start_fd, &c, 1) > 0) {
    }
    RecordStore store;
    if (!store.open_file(path)) _exit(3);
    for (int n = first; n < first + count; ++n)
        if (!store.add_record(numbered_record(n))) _exit(4);
    store.close_file();
    _exit(0);
}

TEST(TwoWriters, BothAppendAllTheirRecords) {
    // In memory each commit is short, so the two writers meet far more often.
    TempFolder folder(TempFolder::Where::Memory);
    const std::string path = folder.file("打卡.edb");
    ASSERT_TRUE(create_record_file(path, CheckInRecord));

    int start[2];
    ASSERT_EQ(pipe(start), 0);
    const int firsts[] = {0, 100000};
    std::vector<pid_t> writers;
    for (int first : firsts) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(start[1]);
            append_after_start(path, first, kPerWriter, start[0]);
        }
        writers.push_back(pid);
    }
    close(start[0]);
    close(start[1]);  // both start now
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
    EXPECT_FALSE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(leftover_files(path), std::vector<std::string>{});
    EXPECT_EQ(integrity_check(path), "ok");
}

}  // namespace
}  // namespace qinghe::faults
