#pragma once
// The text of a box about a change that failed: the action's own message, then on a
// second line the file (or server) and why, as the store reported it.
#include <QString>
#include <string>

#include "store/record_store.h"

namespace qinghe {

QString with_write_problem(const char* message, const std::string& problem = RecordStore::last_write_problem());

}  // namespace qinghe
