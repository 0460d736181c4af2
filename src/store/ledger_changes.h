#pragma once
// The changes of hours and of the register that the windows make, each written with
// its ledger entry in one transaction on whichever store serves the data folder.
// A failed write leaves its reason in RecordStore::last_write_problem().
#include <string>
#include <vector>

#include "store/core/datetime.h"
#include "store/core/records.h"
#include "store/joint_edits.h"

namespace qinghe {

// Appends the recharge; its entry moves the balance by its 课时. Hours taken back
// (a negative 课时) with a reason are entered as a correction (更正充值).
JointResult book_recharge(const RechargeRecord& record, const std::string& reason = {});

// Appends the student (with the number he carries) to the record files; the server
// takes its number under its own lock (desk_actions.h).
JointResult append_student(const StudentRecord& student, DateTime at);

// Removes the first student in file order whose 学号 equals `number` (Refused: none).
JointResult remove_student(int32_t number, DateTime at);

// Appends the subject unless a record holds exactly that name (Refused).
JointResult append_subject(const std::string& name, DateTime at);

// Removes, for each name, the first record holding exactly that name; Refused when
// none of them had a record.
JointResult remove_subjects(const std::vector<std::string>& names, DateTime at);

// Empties 打卡, 充值, 学科 and 学生 and writes the reset's entry; a file that is not
// there at all is passed over, the ledger is kept.
JointResult reset_business_data(DateTime at);

}  // namespace qinghe
