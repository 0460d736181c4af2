#pragma once
// The error box of a record file that cannot be opened, for any store.
#include <string>

#include "store/core/layouts.h"

namespace qinghe {

// The whole error box for a layout's file that cannot be opened: the first line is the
// layout's message ("没有找到学科数据库！"), the second the path and the reason, with
// the newest backup of the file when there is one. Uses the reason of this thread's
// last failed open when it was about this file; otherwise looks at the file again.
std::string missing_file_text(const RecordLayout& layout);

}  // namespace qinghe
