/*
 * Bounds-checked reads over rows whose lengths differ from row to row.
 */
#include "import/sheet_rows.h"

#include <algorithm>

namespace qinghe {

const std::string& SheetRows::cell(size_t row, size_t column) const {
    // Static, so the reference returned for an absent cell stays valid after the call.
    static const std::string empty;
    if (row >= rows.size() || column >= rows[row].size()) return empty;
    return rows[row][column];
}

size_t SheetRows::column_count() const {
    size_t n = 0;
    for (const SheetRow& r : rows) n = std::max(n, r.size());
    return n;
}

}  // namespace qinghe
