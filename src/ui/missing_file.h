#pragma once
// The error box for a record file that cannot be opened ("没有找到学生数据库！").
namespace qinghe {

class Dialogs;
struct RecordLayout;

void show_missing_file(Dialogs& dialogs, const RecordLayout& layout);

}  // namespace qinghe
