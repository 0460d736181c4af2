#pragma once
// Recognising a record file from the first 100 bytes of its SQLite header, without
// letting SQLite touch the file.
#include <string>

namespace qinghe {

enum class HeaderCheck {
    NotRecordFile,
    RecordFile,
    // A record file's header whose page count runs past the end of the file: a
    // truncated file, or one whose interrupted commit a hot journal will roll back.
    ShorterThanHeader,
};

HeaderCheck check_record_file_header(const std::string& path);

}  // namespace qinghe
