/*
 * Picks a reader by the path's ending, lowered to small letters so "Book.XLSX" and "book.xlsx"
 * both reach the workbook reader; any other ending fails with a message for the user and leaves
 * `out` as it was.
 */
#include "import/sheet_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "import/csv_reader.h"
#include "import/spreadsheet_reader.h"

namespace qinghe {

bool read_sheet_file(const std::string& path, SheetRows& out, std::string& error) {
    // extension() keeps the dot, hence ".csv" with its dot below; a path without a dot gives the
    // empty ending and falls through to the error.
    std::string ending = std::filesystem::path(path).extension().string();
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ending == ".csv") return read_csv_file(path, out, error);
    if (ending == ".xlsx") return read_workbook_file(path, WorkbookKind::Xlsx, out, error);
    if (ending == ".ods") return read_workbook_file(path, WorkbookKind::Ods, out, error);
    error = "只能导入 .xlsx、.ods 或 .csv 文件：" + path;
    return false;
}

}  // namespace qinghe
