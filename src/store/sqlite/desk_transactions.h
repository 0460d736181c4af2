#pragma once
// The desk actions on a data folder of record files (the working directory), each
// one transaction: a crash or a failed write leaves every file as it was before.
#include <functional>
#include <string>

#include "store/core/desk_outcomes.h"
#include "store/core/records.h"

namespace qinghe::sqlite {

// Appends the check-in record to 打卡.edb and, in the same commit, adds 1 to 已用 of
// the recharge record of 充值.edb that pays (paying_recharge.h). Without such a
// record only the check-in is written; without 充值.edb, the record alone. Refused
// (AlreadyToday) when 打卡.edb already holds a check-in of the student and subject
// on that day: tested under the write lock, so that a second program on the same
// folder cannot slip one in between.
CheckInDone check_in(const CheckInRecord& record);

// Appends the student to 学生.edb with the number it carries. When a record already
// holds exactly that 姓名, `confirm_same_name` is asked first (with the file open);
// false writes nothing.
StudentAdd add_student(const StudentRecord& student, const std::function<bool()>& confirm_same_name,
                       std::string& problem);

}  // namespace qinghe::sqlite
