#pragma once
// Finding a field by name, on every read of a record: names are first compared by
// length and first eight bytes (a Chinese field name of two or three characters is
// decided there), and fields are mostly read in order, so the one after the last
// found is tried first. Exact names come before names that differ in ASCII case only.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "store/core/stored_fields.h"

namespace qinghe {

class FieldFinder {
public:
    // The list must outlive the finder and keep its names while it is used.
    void reset(const std::vector<StoredField>& fields);
    // Position of the named field; -1 when none.
    int find(std::string_view name);

private:
    struct Key {
        size_t size = 0;
        uint64_t head = 0;
        bool operator==(const Key&) const = default;
    };
    static Key key_of(std::string_view name);

    const std::vector<StoredField>* fields_ = nullptr;
    std::vector<Key> keys_;
    size_t hint_ = 0;
};

}  // namespace qinghe
