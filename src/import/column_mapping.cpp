/*
 * Matches a sheet's header row to the import fields. headers_of lists each field's accepted
 * headers, and bare_header strips a cell's spaces and one trailing ASCII or full-width colon.
 * match_columns gives each field the first column whose stripped header equals one of its names,
 * and leaves the other fields at kNone.
 */
#include "import/column_mapping.h"

#include <string>
#include <vector>

#include "store/core/text_forms.h"

namespace qinghe {
namespace {

// Each field's headers, its own name first.
const std::vector<std::string_view>& headers_of(ImportField f) {
    static const std::array<std::vector<std::string_view>, kImportFieldCount> headers{{
        {"学号", "识别学号", "学生编号", "编号"},
        {"姓名", "学生姓名", "名字"},
        {"性别", "男/女"},
        {"学校", "就读学校"},
        {"电话", "家长电话", "手机", "电话号码", "手机号", "手机号码", "联系电话"},
        {"备注"},
        {"学科", "科目", "课程"},
        {"剩余课时", "课时", "剩余"},
    }};
    return headers[static_cast<size_t>(f)];
}

std::string bare_header(std::string_view cell) {
    std::string s = remove_spaces(cell);
    for (std::string_view colon : {std::string_view(":"), std::string_view("：")})
        if (s.ends_with(colon)) s.resize(s.size() - colon.size());
    return s;
}

}  // namespace

std::string_view import_field_name(ImportField f) {
    return f == ImportField::课时 ? std::string_view("剩余课时") : headers_of(f).front();
}

ColumnMapping match_columns(const SheetRow& header) {
    ColumnMapping m;
    for (const ImportField f : kImportFields) {
        // The column loop stops as soon as the field has a column, so a later column with the same
        // header is ignored.
        for (size_t c = 0; c < header.size() && !m.has(f); ++c) {
            const std::string h = bare_header(header[c]);
            for (std::string_view name : headers_of(f))
                if (h == name) m[f] = static_cast<int>(c);
        }
    }
    return m;
}

}  // namespace qinghe
