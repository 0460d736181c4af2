#pragma once
// The error box for a record file that cannot be opened: "没有找到学生数据库！", then
// a line with the file's path and why it could not be opened (missing, not readable,
// damaged, not a record file, another layout) and its newest backup. Call it right
// after the failed open_file, whose reason it shows.
namespace qinghe {

class Dialogs;
struct RecordLayout;

void show_missing_file(Dialogs& dialogs, const RecordLayout& layout);

}  // namespace qinghe
