/*
 * Keeps the one installed presenter and the one server wait in function-local statics, set through
 * the setters and read by the code that meets the server.
 */
#include "store/core/server_problems.h"

#include <cstdio>
#include <utility>

namespace qinghe {
namespace {

ServerProblemPresenter& presenter() {
    // Until a presenter is installed, each problem is printed to standard error on a line of its
    // own.
    static ServerProblemPresenter p = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
    return p;
}

}  // namespace

void set_server_problem_presenter(ServerProblemPresenter p) { presenter() = std::move(p); }
void present_server_problem(const std::string& text) {
    // An empty presenter makes problems silently dropped.
    if (presenter()) presenter()(text);
}

namespace {

ServerWait& installed_wait() {
    static ServerWait* w = new ServerWait;  // outlives every connection
    return *w;
}

}  // namespace

void set_server_wait(ServerWait wait) { installed_wait() = std::move(wait); }

const ServerWait& server_wait() { return installed_wait(); }

}  // namespace qinghe
