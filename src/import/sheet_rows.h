#pragma once
// A sheet as the import reads it: rows of cells, each cell its text in UTF-8 (a
// number in its shortest plain form, "10001" or "12.5"; an empty cell the empty text).
// Rows keep their place in the file, blank ones included, so a row's number is its
// index + 1, as a spreadsheet program shows it.
#include <string>
#include <vector>

namespace qinghe {

using SheetRow = std::vector<std::string>;

struct SheetRows {
    std::vector<SheetRow> rows;

    // The cell, or the empty text beyond a row's last cell.
    const std::string& cell(size_t row, size_t column) const;
    // The widest row's number of cells.
    size_t column_count() const;
};

}  // namespace qinghe
