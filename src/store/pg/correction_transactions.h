#pragma once
// The corrections of a school with several desks on one server, each one transaction
// under the lock a check-in of the same student and subject takes, sent to the server
// in as few round trips as the change allows.
#include <cstdint>
#include <string>

#include "store/core/datetime.h"

namespace qinghe {

enum class ServerCorrection {
    Done,
    NotFound,   // the record is not there (another desk was first): nothing written
    BelowUsed,  // the new hours are below what is used of the recharge: nothing written
    NoTable,    // a table of the change is not there: nothing written
    Failed,     // nothing written; the reason in `problem`
};

struct ServerCorrectionDone {
    ServerCorrection outcome = ServerCorrection::Failed;
    std::string problem;
};

// Removes the check-in with that id and gives its hour back to the recharge that paid
// it (the one its 打卡 ledger entry names while that is still the student's record of
// the subject, else his last record of the subject with 已用 above 0), with the
// 撤销打卡 entry of this desk at `at`: one round trip. Two desks undoing the same
// check-in wait for each other; the second finds it gone.
ServerCorrectionDone server_undo_check_in(const std::string& folder, int64_t check_in_id, const std::string& reason,
                                          DateTime at);

// Sets 课时 of the recharge with that id to `hours`, never below its 已用, with the
// 更正充值 entry: two round trips, the read under the locks, then the change.
ServerCorrectionDone server_correct_recharge(const std::string& folder, int64_t recharge_id, double hours,
                                             const std::string& reason, DateTime at);

}  // namespace qinghe
