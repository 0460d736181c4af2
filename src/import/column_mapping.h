#pragma once
// Which column of the sheet holds which of the student's fields. The first row is
// the header: a column whose header is a field's name, or one of its usual variants
// ("识别学号", "男/女", "手机", "课时", ...), is that field's at once; the user may
// change any of them in the preview.
#include <array>
#include <string_view>

#include "import/sheet_rows.h"

namespace qinghe {

enum class ImportField { 学号, 姓名, 性别, 学校, 电话, 备注, 学科, 课时 };
inline constexpr size_t kImportFieldCount = 8;
inline constexpr std::array<ImportField, kImportFieldCount> kImportFields{
    ImportField::学号, ImportField::姓名, ImportField::性别, ImportField::学校,
    ImportField::电话, ImportField::备注, ImportField::学科, ImportField::课时};

// The name the preview shows for the field ("学号", ..., "剩余课时").
std::string_view import_field_name(ImportField f);

struct ColumnMapping {
    static constexpr int kNone = -1;
    std::array<int, kImportFieldCount> column{kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};

    int& operator[](ImportField f) { return column[static_cast<size_t>(f)]; }
    int operator[](ImportField f) const { return column[static_cast<size_t>(f)]; }
    bool has(ImportField f) const { return (*this)[f] != kNone; }
};

// The fields whose name or a variant heads a column (the first such column each);
// spaces and a closing colon around a header do not count.
ColumnMapping match_columns(const SheetRow& header);

}  // namespace qinghe
