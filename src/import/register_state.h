#pragma once
// The register as an import is checked against, read from the data folder's store
// (the working directory): the students, the catalogue, and the numbers that
// recharges and check-ins name.
#include <memory>

#include "import/import_check.h"
#include "store/core/layouts.h"

namespace qinghe {

// The state, or null with the file that does not open in `missing`. The files of
// recharges and check-ins are looked into only when the check asks for a number,
// and stay open as long as the state lives.
std::unique_ptr<RegisterState> read_register_state(const RecordLayout*& missing);

}  // namespace qinghe
