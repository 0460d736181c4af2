#pragma once
// The ledger of a data folder made before there was one: created empty at the first
// start, once. A ledger that is gone while the daily backups hold it was lost, and is
// never silently made anew.
#include <string>

namespace qinghe {

enum class LedgerAtStart {
    Present,  // the ledger is there (or the folder holds no school yet): nothing to say
    Created,  // an older school's folder or server: an empty ledger was made just now
    Lost,     // 变更记录.edb is missing while a backup holds it: the missing-file box
    Failed,   // it could not be made: `problem` says why
};

struct LedgerStart {
    LedgerAtStart state = LedgerAtStart::Present;
    std::string problem;
};

// For the data folder `folder` (its record files, or the server its connection file names).
LedgerStart prepare_ledger(const std::string& folder);

}  // namespace qinghe
