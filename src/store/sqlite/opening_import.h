#pragma once
// An import's plan written into the record files of a data folder (the working
// directory) in one transaction over 学生.edb, 学科.edb and 充值.edb: every record or
// none, also when the program is killed on the way.
#include "store/core/opening_plan.h"

namespace qinghe::sqlite {

// Under the write lock of the files: the plan is tested against the register once
// more (a registered student it matched still there, no number of a new student
// taken meanwhile: else Changed), the new students get their numbers by the register's
// rule, then the students, the missing subjects and one recharge per balance are
// appended. 打卡.edb is read for the rule when it opens, and passed over when not.
OpeningImportDone import_opening_plan(const OpeningPlan& plan);

}  // namespace qinghe::sqlite
