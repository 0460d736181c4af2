/*
 * Builds the fatal error text and hands it to a presenter that can be replaced, then ends the
 * process at once. The presenter is a function-local static that prints to standard error until
 * set_fatal_presenter replaces it.
 */
#include "store/core/fatal.h"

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

std::string fatal_error_text(std::optional<int> code, const std::string& message, const FatalPlace& place) {
    std::string text = "运行时出错!\n\n";
    if (code) text += "错误代码：" + std::to_string(*code) + "\n\n";
    if (!message.empty()) text += "错误信息：" + message;
    std::string lines;
    const auto line = [&](const char* label, const std::string& value) {
        // Each label line is added only if its value is non-empty, and lines after the first start
        // on a new line.
        if (!value.empty()) lines += (lines.empty() ? "" : "\n") + std::string(label) + value;
    };
    line("文件：", place.file);
    line("字段：", place.field);
    // What was being done is shown only when no field is named.
    if (place.field.empty()) line("操作：", place.doing);
    line("原因：", place.reason);
    line("最近的备份：", place.backup);
    if (!lines.empty()) text += "\n\n" + lines;
    return text;
}

void fatal_error(std::optional<int> code, const std::string& message, const FatalPlace& place) {
    presenter()(fatal_error_text(code, message, place));
    // All C streams are flushed by hand because _exit skips the normal flushing at exit.
    std::fflush(nullptr);
    // Every change is committed before its operation returns, so nothing is lost by
    // ending here without unwinding (which could run window destructors mid-event).
    _exit(-1);
}

void set_fatal_presenter(FatalPresenter p) { presenter() = std::move(p); }

}  // namespace qinghe
