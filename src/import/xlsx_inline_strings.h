#pragma once
// Inline strings of an .xlsx sheet (`<c t="inlineStr"><is><t>…`), the form libxlsxwriter
// writes in its constant-memory mode and so the form of the register's own export.
// liborcus 0.17 passes over them; they are read here with liborcus's own zip and XML
// parsers and put into the cells the reader left empty.
#include <string>

#include "import/sheet_rows.h"

namespace qinghe {

// Throws what liborcus throws for a damaged file.
void add_inline_strings(const std::string& path, SheetRows& rows);

// The zero-based row and column of an A1 reference ("B7", "$A$1", "Sheet1!C3").
void a1_position(std::string_view reference, int& row, int& column);

}  // namespace qinghe
