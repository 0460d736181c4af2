#pragma once
// Creating record files and recognising them. The running program never creates a
// record file; qinghe-init and the tests do.
#include <string>

#include "store/layouts.h"

namespace qinghe {

// The application_id every record file carries, and the current format version.
inline constexpr int32_t kRecordFileApplicationId = 0x51484531;  // "QHE1"
inline constexpr int32_t kRecordFileFormatVersion = 1;

// Creates a new, empty record file with the given layout (owner-only permissions).
// Fails, changing nothing, when the path exists.
bool create_record_file(const std::string& path, const RecordLayout& layout);
// Creates a file with an arbitrary field list (tests use it for unusual kinds).
bool create_record_file(const std::string& path, std::span<const FieldDef> fields,
                        std::span<const std::string_view> indexed_fields = {});

// Cheap check of a file's header: an SQLite file of this program's application_id
// and format version, not shorter than its header says. Reads, never writes.
bool looks_like_record_file(const std::string& path);

}  // namespace qinghe
