#pragma once
// A school's spreadsheet, whichever of the three forms it comes in: .xlsx, .ods or
// .csv (told by the name's ending, in any case).
#include <string>

#include "import/sheet_rows.h"

namespace qinghe {

// The first sheet's rows; false with the reason (for the user) when the file is of
// another kind or cannot be read.
bool read_sheet_file(const std::string& path, SheetRows& out, std::string& error);

// The filter of the open-file dialog.
inline constexpr const char* kSheetFileFilter = "表格文件 (*.xlsx *.ods *.csv)";

}  // namespace qinghe
