#pragma once
// What a desk action came to, the same whichever store serves the data folder.
namespace qinghe {

enum class CheckInResult {
    NoCheckInFile,             // 打卡.edb does not open: nothing written
    Failed,                    // the write failed: nothing changed
    CheckedIn,                 // the record written and, when there was a recharge record, the hour charged
    RecordedNoRechargeFile,    // 充值.edb does not open: the record written alone
    FailedNoRechargeFile,      // 充值.edb does not open and the record could not be written
};

enum class StudentAdd { NoFile, Cancelled, WriteFailed, Added };

}  // namespace qinghe
