/*
 * Checks and searches the field list of a record file or a server table, and builds the quoted
 * column list a scan selects. Names are compared byte for byte with only ASCII letters folded, so
 * non-ASCII names such as 学号 match only exactly.
 */
#include "store/core/stored_fields.h"

namespace qinghe {
namespace {

// Only A to Z are lowered; the bytes of multi-byte UTF-8 characters never fall in that range and
// pass unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The id and deleted names are taken by the table's own columns, so no field may use them in any
// case.
bool reserved_column(std::string_view name) {
    return same_name_ignoring_case(name, "id") || same_name_ignoring_case(name, "deleted");
}

}  // namespace

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool valid_field_list(std::span<const FieldDef> fields,
                      std::span<const std::string_view> indexed_fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string_view name = fields[i].name;
        if (name.empty() || name.find('\0') != std::string_view::npos || reserved_column(name))
            return false;
        // Each name is checked against all the earlier ones, so "Name" after "name" is refused.
        for (size_t j = 0; j < i; ++j)
            if (same_name_ignoring_case(fields[j].name, name)) return false;
    }
    for (std::string_view indexed : indexed_fields) {
        bool found = false;
        // Indexed names must match a field exactly, unlike the case-folded duplicate check.
        for (const FieldDef& f : fields) found = found || f.name == indexed;
        if (!found) return false;
    }
    return true;
}

int field_index(const std::vector<StoredField>& fields, std::string_view name) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return static_cast<int>(i);
    // Reached only when no name matches exactly: a field "ab" is found by "AB" in this second
    // pass.
    for (size_t i = 0; i < fields.size(); ++i)
        if (same_name_ignoring_case(fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

ScanColumns scan_columns(const std::vector<StoredField>& fields, const std::vector<int>& wanted, bool every) {
    // With every, or with an empty wanted, all fields start chosen; indexes in wanted outside the
    // list are ignored.
    std::vector<bool> chosen(fields.size(), every || wanted.empty());
    for (const int i : wanted)
        if (i >= 0 && static_cast<size_t>(i) < fields.size()) chosen[static_cast<size_t>(i)] = true;
    ScanColumns columns;
    columns.column_of.assign(fields.size(), -1);
    // Column 0 of the result is the id, so fields number from 1: wanted {2, 0} over three fields
    // gives column_of {1, -1, 2}.
    int column = 1;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!chosen[i]) continue;
        columns.column_of[i] = column++;
        columns.list += ", " + quote_sql_identifier(fields[i].name);
    }
    return columns;
}

std::string quote_sql_identifier(std::string_view name) {
    std::string out = "\"";
    for (const char c : name) {
        // An inner quote is doubled: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace qinghe
