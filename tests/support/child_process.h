#pragma once
// Runs a piece of a test in a forked child, for outcomes that may end the process (a
// fatal error ends it with status 255) or for starting a program (the piece calls
// exec), and gives back how it ended and what it wrote to standard error. The child
// ends with _exit(0) when the piece returns.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace qinghe::testing {

struct ChildEnd {
    int status = -1;  // exit status, 255 after a fatal error; -1 when killed by a signal
    std::string errors;
    bool fatal() const { return status == 255; }
};

inline ChildEnd run_in_child(const std::function<void()>& piece) {
    std::fflush(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        piece();
        std::fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    ChildEnd end;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) end.errors.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

}  // namespace qinghe::testing
