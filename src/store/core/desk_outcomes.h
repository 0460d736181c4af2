#pragma once
// What a desk action came to, the same whichever store serves the data folder.
#include <string>

#include "store/core/datetime.h"

namespace qinghe {

enum class CheckInResult {
    NoCheckInFile,             // 打卡.edb does not open: nothing written
    Failed,                    // the write failed: nothing changed
    CheckedIn,                 // the record written and, when there was a recharge record, the hour charged
    AlreadyToday,              // the student has a check-in of the subject that day: nothing changed
    RecordedNoRechargeFile,    // 充值.edb does not open: the record written alone
    FailedNoRechargeFile,      // 充值.edb does not open and the record could not be written
    NoLedgerFile,              // 变更记录.edb does not open: nothing written, since no change goes unrecorded
};

struct CheckInDone {
    CheckInResult result = CheckInResult::Failed;
    DateTime already_at{};  // AlreadyToday: the time of the check-in found
    std::string problem;    // a failed write: the file or the server, and why

    bool operator==(CheckInResult r) const { return result == r; }
};

enum class StudentAdd { NoFile, Cancelled, WriteFailed, Added, NoLedgerFile };

}  // namespace qinghe
