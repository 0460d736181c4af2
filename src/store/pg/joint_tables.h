#pragma once
// A JointEdit on the server of a data folder: one transaction on one connection,
// over the tables that stand for the given record files.
#include <memory>
#include <span>
#include <string>

#include "store/core/joint_edit.h"
#include "store/core/layouts.h"

namespace qinghe::pg {

struct JointTablesBegin {
    std::unique_ptr<JointEdit> edit;        // begun: a transaction is open
    const RecordLayout* missing = nullptr;  // else the first table that is not there
    std::string problem;                    // else why the transaction could not begin
    // The failure is one that goes away when the whole change is tried again (a
    // deadlock, a serialization failure, an id another desk took at the same moment).
    bool retry = false;
};

JointTablesBegin begin_joint_tables(const std::string& folder, std::span<const RecordLayout* const> tables);

// Whether the last failure of a begun edit is one that a new try may not meet.
bool worth_another_try(const JointEdit& edit);

}  // namespace qinghe::pg
