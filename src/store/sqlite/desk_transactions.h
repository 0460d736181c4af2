#pragma once
// The desk actions on a data folder of record files (the working directory), each
// one transaction: a crash or a failed write leaves every file as it was before.
#include <functional>

#include "store/core/desk_outcomes.h"
#include "store/core/records.h"

namespace qinghe::sqlite {

// Appends the check-in record to 打卡.edb and, in the same commit, adds 1 to 已用 of
// the recharge record of 充值.edb that pays (paying_recharge.h). Without such a
// record only the check-in is written; without 充值.edb, the record alone.
CheckInResult check_in(const CheckInRecord& record);

// Appends the student to 学生.edb with the number it carries. When a record already
// holds exactly that 姓名, `confirm_same_name` is asked first (with the file open);
// false writes nothing.
StudentAdd add_student(const StudentRecord& student, const std::function<bool()>& confirm_same_name);

}  // namespace qinghe::sqlite
