/*
 * Creates, finds and removes the record files of a data folder, one per layout from all_layouts,
 * each placed by record_file_path. Both creating functions make files one at a time and note each
 * path they made. On failure they remove only those paths through an undo lambda, which also sets
 * error and returns false so callers can return its result directly. The settings file gets its
 * first record, matching first_settings in the server init, right after it is made.
 */
#include "sample_data/data_folder_setup.h"

#include <algorithm>
#include <system_error>

#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"
#include "store/record_store.h"

namespace qinghe::sample {
namespace {

// Opens the file, adds the one settings record and closes it. Returns false when the file cannot
// be opened or the record is not added.
bool add_first_settings_record(const std::filesystem::path& path) {
    RecordStore store;
    if (!store.open_file(path.string())) return false;
    const bool added = store.add_record({Value::boolean(true), Value::boolean(true), Value::boolean(true),
                                         Value::boolean(true), Value::text(""), Value::boolean(false)});
    store.close_file();
    return added;
}

}  // namespace

std::filesystem::path record_file_path(const std::filesystem::path& folder, const RecordLayout& layout) {
    // The layout's file name is read as UTF-8 through u8string rather than in the native narrow
    // encoding.
    return folder / std::filesystem::path(std::u8string(layout.file_name.begin(), layout.file_name.end()));
}

std::vector<std::filesystem::path> existing_record_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> existing;
    for (const RecordLayout* layout : all_layouts()) {
        const auto path = record_file_path(folder, *layout);
        std::error_code ec;
        const auto status = std::filesystem::symlink_status(path, ec);
        // An error other than "not found" (a folder we may not search, say) counts as
        // existing: never risk overwriting what we cannot see.
        if (status.type() != std::filesystem::file_type::not_found) existing.push_back(path);
    }
    return existing;
}

bool create_record_files(const std::filesystem::path& folder, std::string& error) {
    std::vector<std::filesystem::path> created;
    auto undo = [&](const std::string& why) {
        for (const auto& path : created) remove_record_file(path.string());
        error = why;
        return false;
    };
    for (const RecordLayout* layout : all_layouts()) {
        const auto path = record_file_path(folder, *layout);
        if (!create_record_file(path.string(), *layout)) return undo("无法创建 " + path.string());
        created.push_back(path);
    }
    // The settings path is already in created, so a failed write removes it along with the other
    // files.
    const auto settings = record_file_path(folder, kSettingsLayout);
    if (!add_first_settings_record(settings)) return undo("无法写入 " + settings.string());
    return true;
}

bool create_missing_record_files(const std::filesystem::path& folder, std::vector<std::filesystem::path>& created,
                                 std::string& error) {
    // Cleared on entry and again by undo, so on failure created is empty, and on success it lists
    // only this call's files.
    created.clear();
    const auto existing = existing_record_files(folder);
    auto undo = [&](const std::string& why) {
        for (const auto& path : created) remove_record_file(path.string());
        created.clear();
        error = why;
        return false;
    };
    for (const RecordLayout* layout : all_layouts()) {
        const auto path = record_file_path(folder, *layout);
        // Files found at the start are skipped, a settings file included, which then gets no new
        // first record.
        if (std::find(existing.begin(), existing.end(), path) != existing.end()) continue;
        // Created exclusively: a file that appeared meanwhile is refused, not overwritten.
        if (!create_record_file(path.string(), *layout)) return undo("无法创建 " + path.string());
        created.push_back(path);
        if (layout == &kSettingsLayout && !add_first_settings_record(path)) return undo("无法写入 " + path.string());
    }
    return true;
}

void remove_record_files(const std::filesystem::path& folder) {
    std::error_code ignored;
    // Removes every layout's file, whether or not this run made it; errors such as a missing file
    // are ignored.
    for (const RecordLayout* layout : all_layouts()) std::filesystem::remove(record_file_path(folder, *layout), ignored);
}

}  // namespace qinghe::sample
