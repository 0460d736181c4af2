#pragma once
// Fatal errors: shown to the user, then the process ends with exit status -1.
#include <functional>
#include <optional>
#include <string>

namespace qinghe {

// Where a fatal error happened, for the lines after the message; empty parts are left out.
struct FatalPlace {
    std::string file;    // full path of the record file
    std::string field;   // the field being read
    std::string doing;   // what was being done when no single field was read
    std::string reason;  // why a read failed, in words and as SQLite said it
    std::string backup;  // the newest backup of the file
};

// The box text: "运行时出错!", an empty line, then "错误代码：N" and an empty line
// when there is a code, then "错误信息：message" when there is a message; after an
// empty line, one line each for the file, the field (or what was being done), the
// reason and the newest backup.
std::string fatal_error_text(std::optional<int> code, const std::string& message, const FatalPlace& place = {});

// Shows the fatal error through the installed presenter (standard error by default)
// and ends the process with exit status -1. Never returns.
[[noreturn]] void fatal_error(std::optional<int> code, const std::string& message, const FatalPlace& place = {});

// The presenter receives the box text; the process ends after it returns.
using FatalPresenter = std::function<void(const std::string& text)>;
void set_fatal_presenter(FatalPresenter presenter);

}  // namespace qinghe
