#pragma once
// Writing and reading the change ledger (变更记录.edb) on either store.
//
// Every change of hours or of the register writes its entry through
// append_ledger_entry inside the transaction of the change itself (run_joint_edit,
// with kLedgerLayout among its files), so that neither exists without the other.
#include <optional>
#include <string>
#include <vector>

#include "store/core/desk_name.h"
#include "store/core/joint_edit.h"
#include "store/core/ledger.h"

namespace qinghe {

// Appends the entry to the ledger of an ongoing joint change whose files include
// kLedgerLayout; an empty 桌台 becomes this desk's name. False when the write failed
// (the edit's problem says why): the caller then fails the whole change.
bool append_ledger_entry(JointEdit& edit, LedgerEntry entry);

// The student's balance of the subject as the change sees it: the sum of 课时 less
// the sum of 已用 over his recharge records of the subject (学号 within 1e-7, 学科 the
// same bytes). The change's files must include kRechargeLayout.
double subject_balance(JointEdit& edit, double number, const std::string& subject);

// The ledger entries of one student (学号 within 1e-7) and subject (the same bytes),
// oldest first; nothing when 变更记录.edb cannot be opened.
std::optional<std::vector<LedgerEntry>> read_ledger_entries(double number, const std::string& subject);

}  // namespace qinghe
