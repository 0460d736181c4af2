#pragma once
// The first sheet of an Excel (.xlsx) or OpenDocument (.ods) workbook, read with
// liborcus. A formula's cell holds the result the file keeps for it.
#include <string>

#include "import/sheet_rows.h"

namespace qinghe {

enum class WorkbookKind { Xlsx, Ods };

bool read_workbook_file(const std::string& path, WorkbookKind kind, SheetRows& out, std::string& error);

// A cell's number as the import shows it: a whole number without a fraction
// ("10001"), any other in its shortest form that reads back the same ("12.5").
std::string number_cell_text(double value);

}  // namespace qinghe
