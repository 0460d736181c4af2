#pragma once
// The field lists of the record files opened lately, each kept with the version of
// the file it was read and checked on. A file opened again in the same version has
// the same field list, so its open skips the two queries that read and check it.
// The version covers the file's identity and its last change as the file system
// tells it (device, inode, size, modification time) and as SQLite's header tells it
// (the change counter, raised by every committed write, and the schema cookie,
// raised by every change of the tables): any write by anyone gives a new version.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/sqlite/schema.h"

namespace qinghe {

struct FileVersion {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified_ns = 0;
    uint32_t change_counter = 0;
    uint32_t schema_cookie = 0;
    bool operator==(const FileVersion&) const = default;
};

// The field list checked on exactly this version of the file, if one was.
std::optional<std::vector<StoredField>> checked_fields_of(const FileVersion& version);
// Keeps a field list that was read and checked on this version of the file.
void remember_checked_fields(const FileVersion& version, const std::vector<StoredField>& fields);

}  // namespace qinghe
