#pragma once
// The actions of a school with several desks on one server, each one transaction
// that cannot interleave with the same action at another desk.
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/datetime.h"
#include "store/core/text_forms.h"

namespace qinghe {

struct CheckInValues {
    double student_number = 0;  // 学号
    std::string name;           // 姓名
    std::string sex;            // 性别
    std::string subject;        // 学科
    DateTime time{};            // 打卡
};

enum class CheckInOutcome {
    CheckedIn,     // the check-in record is written (and an hour charged, when there is a recharge)
    AlreadyToday,  // the student has a check-in for this subject on this day: nothing changed
    Failed,        // nothing changed; the reason in `problem`
    NoLedger,      // the server has no 变更记录 table: nothing changed
};

struct ServerCheckIn {
    CheckInOutcome outcome = CheckInOutcome::Failed;
    bool hour_charged = false;  // a recharge record's 已用 was raised by 1
    DateTime already_at{};      // AlreadyToday: the time of the check-in found
    std::string problem;
};

// Checks a student in, on the server of the data folder: in one transaction, refuses
// a second check-in of the student and subject on the same day, appends the
// CheckInRecord, and adds 1 to 已用 of one of the student's RechargeRecords of the
// subject, read and written under a row lock (the first in file order whose 已用 is
// below its 课时, else the first). Two desks checking in the same student and subject
// wait for each other (a lock on the student and subject, held to the commit), so
// neither can miss the other's check-in or overwrite its 已用; desks checking in
// other students never wait.
ServerCheckIn server_check_in(const std::string& folder, const CheckInValues& values);

// Adds a student with the next student number, taken under the lock of the 学生 table
// so that two desks adding at once never give one number twice: the smallest number
// above the last record's (10001 for the first) that no student holds and that no
// record of 充值 or 打卡 names (a missing one of those tables is passed over), the
// register window's rule. The number given, or nullopt with the reason in `problem`.
// The ledger's entry is dated `at`, the desk's time, as every other entry is: not the
// server's clock, which may differ from the desk's.
std::optional<int32_t> server_add_student(const std::string& folder, const std::string& name, bool boy,
                                          const std::string& school, const std::string& phone,
                                          const std::string& note, std::string& problem,
                                          DateTime at = current_datetime());

}  // namespace qinghe
