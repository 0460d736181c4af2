#pragma once
// Fatal errors: shown to the user, then the process ends with exit status -1.
#include <functional>
#include <optional>
#include <string>

namespace qinghe {

// The box text: "运行时出错!", an empty line, then "错误代码：N" and an empty line
// when there is a code, then "错误信息：message" when there is a message.
std::string fatal_error_text(std::optional<int> code, const std::string& message);

// Shows the fatal error through the installed presenter (standard error by default)
// and ends the process with exit status -1. Never returns.
[[noreturn]] void fatal_error(std::optional<int> code, const std::string& message);

// The presenter receives the box text; the process ends after it returns.
using FatalPresenter = std::function<void(const std::string& text)>;
void set_fatal_presenter(FatalPresenter presenter);

}  // namespace qinghe
