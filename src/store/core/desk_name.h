#pragma once
// Which desk made a change: the machine's name, as ledger entries name their desk.
#include <string>

namespace qinghe {

const std::string& desk_name();

}  // namespace qinghe
