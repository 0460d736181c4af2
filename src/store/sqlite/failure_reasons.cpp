/*
 * Turns SQLite result codes into short Chinese sentences for the user, with separate wording for
 * reads and for writes. SQLite's own message is appended in full-width parentheses.
 */
#include "store/sqlite/failure_reasons.h"

#include <sqlite3.h>

namespace qinghe {

std::string sqlite_failure_sentence(int result_code) {
    // Masking with 0xff reduces an extended code to its primary one: SQLITE_IOERR_READ (266)
    // becomes SQLITE_IOERR (10).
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
    return sqlite_failure_sentence(result_code) + "（SQLite：" + sqlite_message + "）";
}

// Unlike the read sentence, the permission codes here say the file is read-only or not writable,
// and any unmatched code reads as a generic write error.
std::string sqlite_write_failure_reason(int result_code, const std::string& sqlite_message) {
    std::string sentence;
    switch (result_code & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH: sentence = "文件是只读的，或没有写入的权限"; break;
        case SQLITE_FULL: sentence = "磁盘已满"; break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: sentence = "文件被另一个程序占用，等待超时"; break;
        case SQLITE_IOERR: sentence = "写入文件时发生输入输出错误"; break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: sentence = "文件已损坏"; break;
        case SQLITE_CANTOPEN: sentence = "无法打开文件"; break;
        case SQLITE_NOMEM: sentence = "内存不足"; break;
        default: sentence = "写入文件时出错"; break;
    }
    return sentence + "（SQLite：" + sqlite_message + "）";
}

}  // namespace qinghe
