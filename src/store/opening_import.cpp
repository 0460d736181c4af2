/*
 * Sends the checked plan to the server import or to the SQLite import, according to the working
 * directory's backend.
 */
#include "store/opening_import.h"

#include "store/backend_choice.h"
#include "store/pg/opening_import.h"
#include "store/sqlite/opening_import.h"

namespace qinghe {

OpeningImportDone import_opening_plan(const OpeningPlan& plan) {
    switch (backend_for_folder(".")) {
        case Backend::Server: return server_import_opening_plan(".", plan);
        case Backend::RecordFiles: break;
    }
    return sqlite::import_opening_plan(plan);
}

}  // namespace qinghe
