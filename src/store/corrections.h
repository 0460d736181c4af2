#pragma once
// Putting a front desk's mistakes right, each one transaction with its ledger entry
// on whichever store serves the data folder (the working directory).
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/datetime.h"
#include "store/core/layouts.h"
#include "store/core/records.h"

namespace qinghe {

enum class Correction {
    Done,
    NoReason,   // the reason is empty (spaces only): nothing written
    NotFound,   // the record is not there (any more: another desk was first)
    BelowUsed,  // the new hours are below what is used of the recharge: nothing written
    Missing,    // a file does not open: `missing` says which
    Failed,     // the write failed: nothing changed
};

struct CorrectionDone {
    Correction result = Correction::Failed;
    const RecordLayout* missing = nullptr;
    std::string problem;

    bool operator==(Correction c) const { return result == c; }
};

// Removes the check-in record with that id and gives its hour back to the recharge
// record that paid it: the one its ledger entry names, or, for a check-in from before
// the ledger, the student's last record of the subject with 已用 above 0. Two desks
// undoing the same check-in: the second finds it gone (NotFound).
CorrectionDone undo_check_in(int64_t check_in_id, const std::string& reason, DateTime at);

// Sets 课时 of the recharge record with that id to `hours`, never below its 已用
// (0 voids a recharge none of whose hours is used).
CorrectionDone correct_recharge(int64_t recharge_id, double hours, const std::string& reason, DateTime at);

// Writes the student's fields (his 学号 finds him; it never changes). A changed 姓名
// or 性别 is written to his copies in 充值.edb and 打卡.edb in the same transaction.
CorrectionDone edit_student(const StudentRecord& edited, DateTime at);

// The id of the student's check-in of the subject at that very time (a listed row), or
// on that day when `whole_day` (a roster row); nothing when there is none.
std::optional<int64_t> find_check_in_id(double number, const std::string& subject, DateTime at, bool whole_day);
// The id of the student's recharge of the subject at that time with those hours.
std::optional<int64_t> find_recharge_id(double number, const std::string& subject, DateTime at, double hours);

}  // namespace qinghe
