/*
 * Reads and writes the desk's own settings file as "key=value" lines. Reading trims each line,
 * skips blanks, '#' comments and lines without '=', and keeps a default wherever a value fails its
 * check. Saving builds the whole text first, writes it to a ".new" file, and renames that over the
 * old file.
 */
#include "store/desk_preferences.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qinghe {
namespace {

constexpr std::string_view kLowHoursKey = "课时不足提醒";
constexpr std::string_view kSchoolKey = "学校名称";

// Strips spaces and tabs at both ends, and a trailing '\r', so that a file saved with CRLF line
// ends still matches the keys.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

DeskPreferences read_desk_preferences() {
    DeskPreferences preferences;
    std::ifstream in{std::filesystem::path(kDeskPreferencesFile)};
    std::string line;
    while (std::getline(in, line)) {
        const std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(text.substr(0, equals));
        const std::string_view value = trimmed(text.substr(equals + 1));
        // When a key appears twice, the later line wins for the school's name, and for the limit
        // only if its value passes the check.
        if (key == kLowHoursKey) {
            int limit = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), limit);
            // The whole value must parse as one integer in 0..kMostLowHours. "3x" stops at 'x', so
            // the end check fails and the default stays; "-1" parses but is below 0.
            if (error == std::errc() && end == value.data() + value.size() && limit >= 0 && limit <= kMostLowHours)
                preferences.low_hours = limit;
        } else if (key == kSchoolKey) {
            preferences.school_name = std::string(value);
        }
    }
    return preferences;
}

bool save_desk_preferences(const DeskPreferences& preferences, std::string& problem) {
    const std::filesystem::path file(kDeskPreferencesFile);
    const std::filesystem::path fresh(std::string(kDeskPreferencesFile) + ".new");
    std::ostringstream text;
    text << "# 本机的设置（青禾班务通），每行一项\n";
    text << kLowHoursKey << '=' << preferences.low_hours << '\n';
    // A name is one line: a line break typed into it would start a key of its own.
    std::string name = preferences.school_name;
    for (char& c : name)
        if (c == '\n' || c == '\r') c = ' ';
    text << kSchoolKey << '=' << name << '\n';
    const std::string bytes = text.str();

    // Removes the partial ".new" file and puts the file's absolute path and the reason into
    // `problem`.
    const auto fail = [&](const char* why) {
        std::error_code ignored;
        std::filesystem::remove(fresh, ignored);
        std::error_code ec;
        problem = std::filesystem::absolute(file, ec).string() + "：" + why;
        return false;
    };
    FILE* out = std::fopen(fresh.c_str(), "wb");
    if (!out) return fail(std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
    // errno is saved before fclose, which may change it, so a failed write reports its own cause.
    const int saved_errno = errno;
    if (std::fclose(out) != 0 || !written) return fail(std::strerror(written ? errno : saved_errno));
    std::error_code ec;
    std::filesystem::rename(fresh, file, ec);
    if (ec) return fail(ec.message().c_str());
    problem.clear();
    return true;
}

}  // namespace qinghe
