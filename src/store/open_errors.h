#pragma once
// Why a record file could not be opened or read, in words a user can act on.
#include <string>

namespace qinghe {

struct RecordLayout;

enum class OpenFailure {
    None,
    NoName,         // an empty name
    AlreadyOpen,    // the same file is open already
    Missing,        // no file at that path
    NotReadable,    // something is there but cannot be read (a folder, no permission, an I/O error)
    Damaged,        // our record file, but cut off or with pages SQLite cannot read
    NotRecordFile,  // another kind of file, or another program's SQLite database
    WrongLayout,    // a record file whose fields are not the ones its name calls for
    InUse,          // another program held the file locked past the busy timeout
    Server,         // a data folder on a server: its connection file was refused, the
                    // server not reached, or its data not this program's (detail says which)
};

struct OpenError {
    OpenFailure failure = OpenFailure::None;
    std::string path;    // the completed path, full when it could be resolved
    std::string detail;  // what SQLite or the system said, or what was found instead
};

// "<path>：文件已损坏（…）": the path and the reason on one line.
std::string open_error_text(const OpenError& error);

// The whole error box for a layout's file that cannot be opened: the first line is the
// layout's message ("没有找到学科数据库！"), the second the path and the reason, with
// the newest backup of the file when there is one. Uses the reason of this thread's
// last failed open when it was about this file; otherwise looks at the file again.
std::string missing_file_text(const RecordLayout& layout);

// A read (or an open) that SQLite failed with this result code: a plain sentence
// ("文件已损坏") followed by SQLite's own text.
std::string sqlite_failure_reason(int result_code, const std::string& sqlite_message);
// The same sentence alone.
std::string sqlite_failure_sentence(int result_code);

}  // namespace qinghe
