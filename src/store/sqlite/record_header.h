#pragma once
// Recognising a record file from the first 100 bytes of its SQLite header, without
// letting SQLite touch the file.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qinghe {

enum class HeaderCheck {
    NotRecordFile,
    RecordFile,
    // A record file's header whose page count runs past the end of the file: a
    // truncated file, or one whose interrupted commit a hot journal will roll back.
    ShorterThanHeader,
};

// What exactly is wrong with a file that is not a record file.
enum class HeaderProblem {
    None,
    Unreadable,     // cannot be opened or read (error_number says why)
    Short,          // shorter than a header and starts like one: cut off
    NotSqlite,      // not an SQLite database at all
    ForeignSqlite,  // an SQLite database of another program or format version
    Journaled,      // a record file switched to WAL, which this program does not open
    BadHeader,      // our header with values no SQLite would write: damaged
};

struct HeaderVerdict {
    HeaderCheck check = HeaderCheck::NotRecordFile;
    HeaderProblem problem = HeaderProblem::None;
    int error_number = 0;
    // Of a record file's header: raised by every committed write, and by every
    // change of the tables.
    uint32_t change_counter = 0;
    uint32_t schema_cookie = 0;
};

HeaderVerdict inspect_record_file_header(const std::string& path);

// A four-byte number of the header, which stores them big-endian.
inline uint32_t header_number(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
// Where the header keeps its change counter and its schema cookie.
inline constexpr size_t kChangeCounterAt = 24;
inline constexpr size_t kSchemaCookieAt = 40;
HeaderCheck check_record_file_header(const std::string& path);

}  // namespace qinghe
