#pragma once
// Why a record file could not be opened or read, in words a user can act on.
#include <string>

namespace qinghe {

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

// Whether the failure is the server's (not reached, connection lost, refused, busy,
// cancelled), as against the data folder's connection file: nothing is missing then,
// and the box says what the server said instead of "没有找到…数据库！".
bool is_server_trouble(const OpenError& error);

// "<path>：文件已损坏（…）": the path and the reason on one line.
std::string open_error_text(const OpenError& error);

}  // namespace qinghe
