#include "ui/missing_file.h"

#include <filesystem>
#include <set>
#include <string>

#include "store/core/layouts.h"
#include "store/core/open_errors.h"
#include "store/missing_file_text.h"
#include "store/record_store.h"
#include "ui/dialogs.h"

namespace qinghe {

namespace {

// The files the user has been told are missing, for the daily backup not to say it again.
std::set<std::string>& missing_files_reported() {
    static std::set<std::string> files;
    return files;
}

}  // namespace

void show_missing_file(Dialogs& dialogs, const RecordLayout& layout) {
    const std::string text = missing_file_text(layout);
    // missing_file_text left the reason of this file's failed open as the last one.
    const OpenError error = RecordStore::last_open_error();
    if (error.failure == OpenFailure::Missing && std::filesystem::path(error.path).filename() == std::filesystem::path(layout.file_name))
        missing_files_reported().insert(std::string(layout.file_name));
    dialogs.error(QString::fromStdString(text));
}

bool failed_on_server() { return is_server_trouble(RecordStore::last_open_error()); }

bool reported_missing(const std::string& file_name) { return missing_files_reported().contains(file_name); }

}  // namespace qinghe
