#pragma once
// Desks on one server as separate processes started at the same moment.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "store/pg/connection.h"

namespace qinghe::testing_support {

// Runs `desk` in each of `n` processes started together; the exit status of each is
// what `desk` returns (a count of successes, or 255 on an error), -1 for one that
// did not exit by itself.
inline std::vector<int> run_desks(int n, const std::function<int(int desk)>& desk) {
    pg::drop_idle_connections();  // a child never shares its parent's connections
    int go[2];
    EXPECT_EQ(::pipe(go), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            char c;
            // Every desk starts when the parent closes the pipe.
            while (::read(go[0], &c, 1) > 0) {
            }
            ::_exit(desk(i));
        }
        pids.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    std::vector<int> results;
    for (const pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        results.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return results;
}

}  // namespace qinghe::testing_support
