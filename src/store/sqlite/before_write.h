#pragma once
// What runs before every change of a record file, before its transaction takes a
// lock: the program installs the daily backup here.
#include <functional>

namespace qinghe {

// Replaces the hook; an empty one runs nothing.
void set_before_record_write(std::function<void()> hook);
void before_record_write();

}  // namespace qinghe
