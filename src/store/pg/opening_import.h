#pragma once
// An import's plan written on the server of a data folder in one transaction: every
// record or none.
#include <string>

#include "store/core/opening_plan.h"

namespace qinghe {

// Under the locks of 学生, 学科 and 充值 (another desk adding a student or a recharge
// waits; check-ins of other students go on): the plan is tested against the register
// once more (else Changed), the new students get their numbers by the register's rule,
// and the students, the missing subjects and one recharge per balance are copied in.
OpeningImportDone server_import_opening_plan(const std::string& folder, const OpeningPlan& plan);

}  // namespace qinghe
