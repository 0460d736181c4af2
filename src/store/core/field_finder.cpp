/*
 * reset computes one key per field; find tries the hint, then scans the keys, then falls back to
 * field_index, which ignores letter case.
 */
#include "store/core/field_finder.h"

namespace qinghe {

void FieldFinder::reset(const std::vector<StoredField>& fields) {
    fields_ = &fields;
    keys_.clear();
    for (const StoredField& f : fields) keys_.push_back(key_of(f.name));
    hint_ = 0;
}

FieldFinder::Key FieldFinder::key_of(std::string_view name) {
    Key k;
    k.size = name.size();
    // Packs up to eight bytes into head, so two names of eight bytes or fewer match exactly when
    // their keys match.
    for (size_t i = 0; i < name.size() && i < 8; ++i) k.head |= uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    return k;
}

int FieldFinder::find(std::string_view name) {
    if (fields_ == nullptr) return -1;
    const std::vector<StoredField>& fields = *fields_;
    const Key key = key_of(name);
    const auto same = [&](size_t i) { return keys_[i] == key && (key.size <= 8 || fields[i].name == name); };
    // The hint is used only when it is in range and matches; otherwise the loop below scans all
    // fields.
    size_t i = hint_ < fields.size() && same(hint_) ? hint_ : fields.size();
    for (size_t j = 0; i == fields.size() && j < fields.size(); ++j)
        if (same(j)) i = j;
    if (i == fields.size()) {
        const int folded = field_index(fields, name);  // letter case ignored
        if (folded < 0) return -1;
        i = static_cast<size_t>(folded);
    }
    // The next search starts after this field; after the last field the hint equals the size and
    // is skipped.
    hint_ = i + 1;
    return static_cast<int>(i);
}

}  // namespace qinghe
