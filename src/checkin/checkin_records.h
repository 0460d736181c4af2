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
};

// Every student with at least one recharge record of the subject whose 已用 is below
// its 课时 (records taken one by one, never summed), once, at the place of the first
// such record and with its name and sex. Nothing when 充值.edb cannot be opened.
std::optional<std::vector<RosterEntry>> read_roster(const std::string& subject);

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
