#pragma once
// One of the five files must have the fields its name calls for: a file of another
// layout in its place would be read, and written, field by field as if it were it.
// Each store checks a file it opens by these rules.
#include <string>
#include <vector>

#include "store/core/layouts.h"
#include "store/core/stored_fields.h"

namespace qinghe {

// The layout whose file name the path ends in ("…/学生.edb"), if any.
const RecordLayout* layout_named_by(const std::string& path);

// The fields in the layout's order with its names; a numeric field may have any
// numeric width, the other kinds must be exactly the layout's.
bool fields_fit(const std::vector<StoredField>& fields, const RecordLayout& layout);

// What was found instead, for the error box: the fields, and the file whose layout
// they are, if any.
std::string found_fields(const std::vector<StoredField>& fields);

}  // namespace qinghe
