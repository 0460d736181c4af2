#include "store/sqlite/checked_fields.h"

#include <algorithm>
#include <mutex>

namespace qinghe {
namespace {

struct Entry {
    FileVersion version;
    std::vector<StoredField> fields;
};

// A program opens five files; tests and tools open many more, so the list is bounded.
constexpr size_t kMostEntries = 16;

std::mutex entries_mutex;
std::vector<Entry> entries;  // most recently checked last

}  // namespace

std::optional<std::vector<StoredField>> checked_fields_of(const FileVersion& version) {
    const std::lock_guard lock(entries_mutex);
    for (const Entry& e : entries)
        if (e.version == version) return e.fields;
    return std::nullopt;
}

void remember_checked_fields(const FileVersion& version, const std::vector<StoredField>& fields) {
    const std::lock_guard lock(entries_mutex);
    std::erase_if(entries, [&](const Entry& e) { return e.version.path == version.path; });
    if (entries.size() >= kMostEntries) entries.erase(entries.begin());
    entries.push_back({version, fields});
}

}  // namespace qinghe
