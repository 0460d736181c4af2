/*
 * Turns open and read failures into text a user can act on. reason_of maps each OpenFailure to a
 * sentence, with the detail in full-width brackets when there is one, and open_error_text puts the
 * path in front. missing_file_text builds the whole box from the layout's message, the last open
 * error (or a fresh probe of the file) and the newest backup. sqlite_failure_sentence and
 * sqlite_failure_reason do the same for SQLite result codes.
 */
#include "store/open_errors.h"

#include <sqlite3.h>

#include <filesystem>

#include "store/daily_backup.h"
#include "store/layouts.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

std::string with_detail(std::string sentence, const std::string& detail) {
    if (!detail.empty()) sentence += "（" + detail + "）";
    return sentence;
}

std::string reason_of(const OpenError& e) {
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
    // Reached only by a value that is none of the listed members.
    return "无法打开";
}

bool names_file(const OpenError& e, std::string_view file_name) {
    return e.failure != OpenFailure::None && std::filesystem::path(e.path).filename() == std::string(file_name);
}

}  // namespace

std::string open_error_text(const OpenError& error) { return error.path + "：" + reason_of(error); }

std::string missing_file_text(const RecordLayout& layout) {
    std::string text(layout.missing_message);
    OpenError error = RecordStore::last_open_error();
    // An error about another file, or None, means the recorded failure is not the caller's.
    if (!names_file(error, layout.file_name)) {
        // The caller's open was not the last one: look at the file again.
        RecordStore probe;
        // If the probe opens the file now, the box holds only the layout's message, with no path
        // or reason.
        if (probe.open_file(std::string(layout.file_name))) return text;
        error = RecordStore::last_open_error();
    }
    text += "\n" + open_error_text(error);
    // Backups are made of the SQLite files only.
    if (error.failure != OpenFailure::AlreadyOpen && error.failure != OpenFailure::NoName &&
        error.failure != OpenFailure::Server) {
        if (const auto backup = newest_backup_of(error.path)) text += "。最近的备份：" + backup->string();
    }
    return text;
}

std::string sqlite_failure_sentence(int result_code) {
    // Only the primary result code (the low eight bits) is matched, so an extended code such as
    // SQLITE_IOERR_READ falls under SQLITE_IOERR.
    switch (result_code & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT: return "文件已损坏";
        case SQLITE_IOERR: return "读写文件时发生输入输出错误";
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return "文件被另一个程序占用，等待超时";
        case SQLITE_NOMEM: return "内存不足";
        case SQLITE_CANTOPEN: return "无法打开文件";
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_READONLY: return "没有读写文件的权限";
        case SQLITE_FULL: return "磁盘已满";
        default: return "读取文件时出错";
    }
}

std::string sqlite_failure_reason(int result_code, const std::string& sqlite_message) {
    // Example: SQLITE_FULL with the message "database or disk is full" gives 磁盘已满（SQLite：database
    // or disk is full）.
    return sqlite_failure_sentence(result_code) + "（SQLite：" + sqlite_message + "）";
}

}  // namespace qinghe
