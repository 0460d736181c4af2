#pragma once
// Records that can be recognised whole: every field of record n is derived from n, so
// a half-written record cannot pass for a whole one. The fault tests write check-in
// records (a layout with indexes).
#include <string>
#include <vector>

#include "store/record_store.h"
#include "store/core/value.h"

namespace qinghe::faults {

std::vector<Value> numbered_record(int n);
// Creates a check-in file holding records 0 .. count-1, written in one transaction
// with the values stored as RecordStore stores them.
bool create_numbered_file(const std::string& path, int count);
// The number of the record under the cursor when all its fields are those of
// numbered_record(n); -1 when any field is not.
int read_numbered_record(RecordStore& store);
// Reads the whole file through RecordStore (opened and closed here): the numbers of
// its records in file order, -1 for a record that is not whole. False when the file
// does not open as a record file.
bool read_numbered_file(const std::string& path, std::vector<int>& numbers);

}  // namespace qinghe::faults
