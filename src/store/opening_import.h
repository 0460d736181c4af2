#pragma once
// The import of a school's spreadsheet as one desk action: the checked plan written
// in one transaction on whichever store serves the data folder (the working
// directory), every record or none.
#include "store/core/opening_plan.h"

namespace qinghe {

OpeningImportDone import_opening_plan(const OpeningPlan& plan);

}  // namespace qinghe
