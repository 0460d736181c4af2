#pragma once
// The desk actions: each one transaction on whichever store serves the data folder
// (the working directory), so that a window never knows which one it is. Each opens
// what it needs and closes it before it returns.
#include <functional>
#include <string>

#include "store/core/desk_outcomes.h"
#include "store/core/records.h"

namespace qinghe {

// Appends the check-in record and, in the same transaction, adds 1 to 已用 of the
// student's recharge record of the subject that pays the hour (paying_recharge.h).
// Without such a record only the check-in is written. The transaction refuses
// (AlreadyToday, with its time) a second check-in of the student and subject on the
// record's day, also one that another desk or another copy of the program made a
// moment ago; two desks checking in the same student wait for each other. A failed
// write says which file or server, and why.
CheckInDone check_in(const CheckInRecord& record);

// Appends the student. When a record already holds exactly that 姓名,
// `confirm_same_name` is asked first; false writes nothing. A failed write puts the
// file or the server, and why, into `problem` when one is given.
// On a server the student's 学号 is not used: the number is taken under the server's
// lock by the register's rule (next_student_number), which gives the shown number
// unless another desk added a student meanwhile.
StudentAdd add_student(const StudentRecord& student, const std::function<bool()>& confirm_same_name,
                       std::string* problem = nullptr);

}  // namespace qinghe
