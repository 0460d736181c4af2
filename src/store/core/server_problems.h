#pragma once
// How a lost or unreachable server is shown while a window is open.
#include <functional>
#include <string>

namespace qinghe {

// Shown when the server cannot be reached or the connection is lost (the windows
// install a message box; by default the text goes to standard error).
using ServerProblemPresenter = std::function<void(const std::string& text)>;
void set_server_problem_presenter(ServerProblemPresenter presenter);
void present_server_problem(const std::string& text);

}  // namespace qinghe
