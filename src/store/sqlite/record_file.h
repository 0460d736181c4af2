#pragma once
// Creating record files and recognising them. The running program never creates a
// record file; qinghe-init and the tests do.
#include <string>

#include "store/core/layouts.h"
#include "store/core/record_format.h"

namespace qinghe {

// Creates a new, empty record file with the given layout (owner-only permissions).
// Fails, changing nothing, when the path exists.
bool create_record_file(const std::string& path, const RecordLayout& layout);
// Creates a file with an arbitrary field list (tests use it for unusual kinds).
bool create_record_file(const std::string& path, std::span<const FieldDef> fields,
                        std::span<const std::string_view> indexed_fields = {});

// Removes a record file that is being given up (one made moments ago by a copy or
// a set-up that then failed), with the journal a failed write may have left beside
// it: a journal left alone would be taken for the file's unfinished change.
void remove_record_file(const std::string& path);

// Cheap check of a file's header: an SQLite file of this program's application_id
// and format version, not shorter than its header says. Reads, never writes.
bool looks_like_record_file(const std::string& path);

}  // namespace qinghe
