#pragma once
// The error box for a record file that cannot be opened: "没有找到学生数据库！", then
// a line with the file's path and why it could not be opened (missing, not readable,
// damaged, not a record file, another layout) and its newest backup. Call it right
// after the failed open_file, whose reason it shows.
#include <string>

namespace qinghe {

class Dialogs;
struct RecordLayout;

void show_missing_file(Dialogs& dialogs, const RecordLayout& layout);

// Whether the last failed open or read was on the server (not reached, connection
// lost, refused): nothing is missing then, and a window keeps what it showed.
bool failed_on_server();

// Whether a box has said that this record file ("学科.edb") does not exist.
bool reported_missing(const std::string& file_name);

}  // namespace qinghe
