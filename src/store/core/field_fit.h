#pragma once
// How values given for a change are fitted to the fields they are written into: the
// one rule for appending and modifying records, whether through RecordStore or a
// change over two files.
#include <vector>

#include "store/core/stored_fields.h"
#include "store/core/value.h"

namespace qinghe {

// The value for a field of the given kind: the same kind, or any numeric kind
// converted to a numeric field's kind. False when it fits neither way.
inline bool fit_to_field(const Value& v, Kind field_kind, Value& out) {
    if (v.kind() == field_kind) {
        out = v;
        return true;
    }
    if (v.is_numeric() && is_numeric(field_kind)) {
        out = v.converted_to(field_kind);
        return true;
    }
    return false;
}

// A whole record of `fields` from `values` in field order; fields past the given
// values get their kind's empty value. False when a value fits its field in no way.
inline bool fit_record(const std::vector<Value>& values, const std::vector<StoredField>& fields,
                       std::vector<Value>& row) {
    row.assign(fields.size(), Value());
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i >= values.size()) row[i] = Value::empty_of(fields[i].kind);
        else if (!fit_to_field(values[i], fields[i].kind, row[i])) return false;
    }
    return true;
}

}  // namespace qinghe
