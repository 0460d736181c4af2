#include "store/fatal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace qinghe {
namespace {

FatalPresenter& presenter() {
    static FatalPresenter p = [](const std::string& text) {
        std::fprintf(stderr, "%s\n", text.c_str());
    };
    return p;
}

}  // namespace

std::string fatal_error_text(std::optional<int> code, const std::string& message) {
    std::string text = "运行时出错!\n\n";
    if (code) text += "错误代码：" + std::to_string(*code) + "\n\n";
    if (!message.empty()) text += "错误信息：" + message;
    return text;
}

void fatal_error(std::optional<int> code, const std::string& message) {
    presenter()(fatal_error_text(code, message));
    std::fflush(nullptr);
    // Every change is committed before its operation returns, so nothing is lost by
    // ending here without unwinding (which could run window destructors mid-event).
    _exit(-1);
}

void set_fatal_presenter(FatalPresenter p) { presenter() = std::move(p); }

}  // namespace qinghe
