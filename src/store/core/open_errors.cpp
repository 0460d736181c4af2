/*
 * Builds the one-line message for a failed open: the path, a full-width colon, then a reason
 * chosen by the failure kind. Where SQLite or the system gave detail, it is added in full-width
 * parentheses.
 */
#include "store/core/open_errors.h"

#include <filesystem>

namespace qinghe {
namespace {

std::string with_detail(std::string sentence, const std::string& detail) {
    if (!detail.empty()) sentence += "（" + detail + "）";
    return sentence;
}

std::string reason_of(const OpenError& e) {
    // None, NoName and AlreadyOpen give their reason without the detail, even when one is set.
    switch (e.failure) {
        case OpenFailure::None: return "无法打开";
        case OpenFailure::NoName: return "没有给出文件名";
        case OpenFailure::AlreadyOpen: return "文件已经打开";
        case OpenFailure::Missing: return with_detail("文件不存在", e.detail);
        case OpenFailure::NotReadable: return with_detail("无法读取文件", e.detail);
        case OpenFailure::Damaged: return with_detail("文件已损坏", e.detail);
        case OpenFailure::NotRecordFile: return with_detail("不是本程序的记录文件", e.detail);
        case OpenFailure::WrongLayout: return with_detail("文件的字段不是这个文件应有的字段", e.detail);
        case OpenFailure::InUse: return with_detail("文件被另一个程序占用，等待超时", e.detail);
        case OpenFailure::Server: return with_detail("无法在数据库服务器上打开", e.detail);
    }
    // Reached only for a failure value outside the listed enumerators; it reads as the generic
    // reason.
    return "无法打开";
}

}  // namespace

bool is_server_trouble(const OpenError& error) {
    // Every text the connection gives names "数据库服务器 <server>"; the connection
    // file's own problems name the file.
    return error.failure == OpenFailure::Server && error.detail.find("数据库服务器") != std::string::npos;
}

std::string open_error_text(const OpenError& error) { return error.path + "：" + reason_of(error); }

}  // namespace qinghe
