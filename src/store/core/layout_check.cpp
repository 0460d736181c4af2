/*
 * Checks a record file's stored fields against the six layouts. layout_named_by picks the expected
 * layout from the last part of the path. fields_fit compares each field's position, name (case
 * ignored) and kind. found_fields turns a mismatch into the error box text.
 */
#include "store/core/layout_check.h"

#include <string_view>

namespace qinghe {

const RecordLayout* layout_named_by(const std::string& path) {
    const size_t slash = path.rfind('/');
    // Only '/' separates parts; with none, the whole path is taken as the file name.
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    for (const RecordLayout* layout : all_layouts())
        if (layout->file_name == name) return layout;
    return nullptr;
}

bool fields_fit(const std::vector<StoredField>& fields, const RecordLayout& layout) {
    if (fields.size() != layout.fields.size()) return false;
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& want = layout.fields[i];
        const bool kind_fits = fields[i].kind == want.kind || (is_numeric(want.kind) && is_numeric(fields[i].kind));
        if (!same_name_ignoring_case(fields[i].name, want.name) || !kind_fits) return false;
    }
    return true;
}

std::string found_fields(const std::vector<StoredField>& fields) {
    std::string text = "它的字段是";
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? "、" : "") + fields[i].name;
    if (fields.empty()) text += "空的";
    for (const RecordLayout* other : all_layouts())
        if (fields_fit(fields, *other)) text += "，是" + std::string(other->file_name) + "的格式";
    return text;
}

}  // namespace qinghe
