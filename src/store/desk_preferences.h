#pragma once
// What one desk sets for itself beside the record files: when a student's hours count
// as running low, and the school's name printed on a statement. Kept in a small text
// file of its own in the data folder (the working directory), so that 设置.edb keeps
// its layout; on a school served by a PostgreSQL server each desk's folder has its own.
#include <cstdint>
#include <string>

namespace qinghe {

// One "key=value" line each, UTF-8; lines starting with '#' are comments.
inline constexpr const char* kDeskPreferencesFile = "本机设置.conf";
inline constexpr int kDefaultLowHours = 2;
inline constexpr int kMostLowHours = 9999;

struct DeskPreferences {
    // Hours left at or below this are low; 0 turns the warnings off.
    int low_hours = kDefaultLowHours;
    std::string school_name;
    bool operator==(const DeskPreferences&) const = default;
};

// The folder's preferences; the defaults for a missing file, and for each line that
// is missing or cannot be read (a damaged value must not silence the warnings).
DeskPreferences read_desk_preferences();
// Writes the whole file anew (a new file renamed over the old one, so a crash leaves
// either). On failure `problem` names the file and why.
bool save_desk_preferences(const DeskPreferences& preferences, std::string& problem);

// Whether a balance counts as low under that limit.
inline bool hours_are_low(int64_t left, int limit) { return limit > 0 && left <= limit; }

}  // namespace qinghe
