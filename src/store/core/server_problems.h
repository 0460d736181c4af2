#pragma once
// How a lost or unreachable server is shown while a window is open.
#include <chrono>
#include <functional>
#include <string>

namespace qinghe {

// Shown when the server cannot be reached or the connection is lost (the windows
// install a message box; by default the text goes to standard error).
using ServerProblemPresenter = std::function<void(const std::string& text)>;
void set_server_problem_presenter(ServerProblemPresenter presenter);
void present_server_problem(const std::string& text);

// What a desk does while a statement's answer is awaited on the server: `waiting` is
// called every few hundredths of a second with the time waited so far (a window shows
// the busy cursor, keeps itself painted and watches for Esc) and returns false to have
// the server cancel the statement; `ended` once the answer is there, after a wait that
// called `waiting`. Unset (the default), a statement is simply waited for.
struct ServerWait {
    std::function<bool(std::chrono::milliseconds waited)> waiting;
    std::function<void()> ended;
};
void set_server_wait(ServerWait wait);
const ServerWait& server_wait();

}  // namespace qinghe
