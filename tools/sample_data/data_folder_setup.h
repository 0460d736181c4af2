#pragma once
// Bringing the five record files of a data folder into being.
#include <filesystem>
#include <string>
#include <vector>

namespace qinghe {
struct RecordLayout;
}

namespace qinghe::sample {

// The path of the layout's record file ("学生.edb") in the folder.
std::filesystem::path record_file_path(const std::filesystem::path& folder, const RecordLayout& layout);

// The paths of those of the five record files that already exist in the folder
// (anything at the path counts, a dangling link included).
std::vector<std::filesystem::path> existing_record_files(const std::filesystem::path& folder);

// Creates the five record files, empty but for the first settings record (all four
// feature buttons shown, no password, no login). Expects none of them to exist. On
// failure removes whatever it created and says why in `error`.
bool create_record_files(const std::filesystem::path& folder, std::string& error);

// Creates those of the five record files that are missing (the settings file with its
// first record), never touching one that exists; `created` lists what it made. On
// failure removes what it created and says why in `error`.
bool create_missing_record_files(const std::filesystem::path& folder, std::vector<std::filesystem::path>& created,
                                 std::string& error);

// Removes the five record files; used to undo a creation that failed later on.
void remove_record_files(const std::filesystem::path& folder);

}  // namespace qinghe::sample
