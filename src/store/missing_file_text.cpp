#include "store/missing_file_text.h"

#include <filesystem>

#include "store/core/open_errors.h"
#include "store/daily_backup.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

bool names_file(const OpenError& e, std::string_view file_name) {
    return e.failure != OpenFailure::None && std::filesystem::path(e.path).filename() == std::string(file_name);
}

}  // namespace

std::string missing_file_text(const RecordLayout& layout) {
    std::string text(layout.missing_message);
    OpenError error = RecordStore::last_open_error();
    if (!names_file(error, layout.file_name)) {
        // The caller's open was not the last one: look at the file again.
        RecordStore probe;
        if (probe.open_file(std::string(layout.file_name))) return text;
        error = RecordStore::last_open_error();
    }
    // A server that was not reached, or failed a read, is not a missing file: what it
    // said (the server and why) is the box's own heading.
    if (is_server_trouble(error)) return error.detail;
    text += "\n" + open_error_text(error);
    // Backups are made of the SQLite files only.
    if (error.failure != OpenFailure::AlreadyOpen && error.failure != OpenFailure::NoName &&
        error.failure != OpenFailure::Server) {
        if (const auto backup = newest_backup_of(error.path)) text += "。最近的备份：" + backup->string();
    }
    return text;
}

}  // namespace qinghe
