#pragma once
// Writes a list of text rows to an .xlsx workbook: one sheet (more when the rows do not
// fit one), bold headers in a frozen first row with an autofilter, column widths, and
// cells typed by the kind of their column. The file appears under its name only when
// it is complete: it is written next to the target under a temporary name and renamed
// at the end, so a failed or cancelled export leaves nothing behind. No Qt here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qinghe {

// How the texts of a column are written. A text that does not read as its column's
// kind is written as a text; an empty text leaves the cell blank.
enum class ColumnKind {
    Text,      // always a text, even when it looks like a number or starts with "="
    Whole,     // whole numbers: student numbers, row numbers
    Hours,     // class hours, possibly with a fraction
    DateTime,  // the program's date-time text ("2020年1月2日3时4分5秒"), as an Excel date
};

struct SheetColumn {
    std::string title;  // UTF-8
    int width = 0;      // pixels, as the list shows it; 0 keeps Excel's default width
    ColumnKind kind = ColumnKind::Text;
};

// The rows to write, read one at a time so that a long list is never copied.
class ExportRows {
public:
    virtual ~ExportRows() = default;
    virtual int64_t count() const = 0;
    // Fills `cells` (already sized to the column count) with the row's UTF-8 texts.
    virtual void read(int64_t row, std::vector<std::string>& cells) const = 0;
};

// Rows held in memory, for small lists and tests.
class TextRows final : public ExportRows {
public:
    TextRows() = default;
    explicit TextRows(std::vector<std::vector<std::string>> rows) : rows_(std::move(rows)) {}
    int64_t count() const override { return static_cast<int64_t>(rows_.size()); }
    void read(int64_t row, std::vector<std::string>& cells) const override;

private:
    std::vector<std::vector<std::string>> rows_;
};

// Excel's sheet holds 1,048,576 rows; the first is the header.
inline constexpr int64_t kMaxRowsPerSheet = 1048575;

struct ExportOptions {
    std::string sheet_name;                     // the first sheet's name; "Sheet1" when empty
    int64_t rows_per_sheet = kMaxRowsPerSheet;  // data rows per sheet, header not counted
    int64_t progress_every = 4096;              // rows between two progress calls
};

// Called with the number of rows written so far, after every `progress_every` rows;
// returning false cancels the export.
using ExportProgress = std::function<bool(int64_t rows_written)>;

enum class ExportOutcome {
    Written,
    Cancelled,
    FolderMissing,     // the folder does not exist, or a part of the path is a file
    FolderNotWritable, // no permission, read-only file system
    DiskFull,          // no space left, quota or file size limit reached
    WriteFailed,       // any other failure; `detail` says what
};

struct ExportResult {
    ExportOutcome outcome = ExportOutcome::WriteFailed;
    int64_t rows = 0;    // data rows written
    int sheets = 0;      // sheets in the file
    std::string detail;  // the system's or the library's message on failure
};

ExportResult write_xlsx(const std::string& path, const std::vector<SheetColumn>& columns,
                        const ExportRows& rows, const ExportOptions& options = {},
                        const ExportProgress& progress = {});

// The sheet names of a workbook whose first sheet is asked to be `name`: Excel's
// forbidden characters replaced, cut to 31 characters, the further sheets numbered.
std::string sheet_name(const std::string& name, int sheet_index);

// How a text of a column of that kind is written. Number, Date and DateTime cells carry
// their value in `number` (for dates Excel's serial day count); Text cells keep the text.
struct TypedCell {
    enum class Type { Blank, Number, Date, DateTime, Text } type = Type::Blank;
    double number = 0;
};
TypedCell type_cell(const std::string& text, ColumnKind kind);

}  // namespace qinghe
