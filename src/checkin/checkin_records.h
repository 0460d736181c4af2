#pragma once
// The record work of the check-in window: the roster of a subject from 充值.edb and
// the check-ins of a day from 打卡.edb (the check-in itself is the store's desk action
// check_in). Each call opens its files and closes them before it returns.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/datetime.h"
#include "store/core/records.h"
#include "store/desk_actions.h"

namespace qinghe {

struct RosterEntry {
    int32_t 学号 = 0;
    std::string 姓名;
    std::string 性别;
    // The student's hours left in the subject: 课时 minus 已用 summed over all his
    // records of it, truncated toward zero after every addition.
    int64_t 剩余 = 0;
};

// A student with a check-in of the roster's subject today, as the check-in record
// names him.
struct CheckedIn {
    double 学号 = 0;
    std::string 姓名;
    std::string 性别;
};

// The students with a check-in of exactly that subject on the day of `today`, once
// each (学号 within 1e-7), in the order of their first such check-in. Nothing when
// 打卡.edb cannot be opened.
std::optional<std::vector<CheckedIn>> read_checked_in_today(const std::string& subject, DateTime today);

// Every student with at least one recharge record of the subject whose 已用 is below
// its 课时 (records taken one by one, never summed), once, at the place of the first
// such record and with its name and sex.
// A student of `checked_in` stays on the roster without hours left, since his
// check-in counts for the day: at the place of his last record of the subject with
// hours used (that is where the roster had him while the hours lasted), or of his
// first record when none has; without any record of the subject, after all others
// with the name and sex of his check-in.
// Nothing when 充值.edb cannot be opened.
std::optional<std::vector<RosterEntry>> read_roster(const std::string& subject,
                                                    const std::vector<CheckedIn>& checked_in = {});

// A student's hours in one subject, summed as the roster sums them; `found` is false
// when he has no recharge record of it. The name is that of his last such record.
struct StudentHours {
    bool found = false;
    std::string 姓名;
    int64_t 剩余 = 0;
};
// Nothing when 充值.edb cannot be opened.
std::optional<StudentHours> read_student_hours(double number, const std::string& subject);

// A roster row as the status refresh sees it: its student number and its subject.
struct RosterKey {
    double 学号 = 0;
    std::string 学科;
};

// For each row, the time of the last check-in in file order with the row's number
// (within 1e-7) and subject on the same day as `today`, or nothing when it has none.
// Nothing at all when 打卡.edb cannot be opened.
std::optional<std::vector<std::optional<DateTime>>> read_check_in_times(const std::vector<RosterKey>& rows,
                                                                          DateTime today);

}  // namespace qinghe
