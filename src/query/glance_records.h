#pragma once
// The record work of the query window's two overview tabs: the students whose hours
// run low, and the check-ins and recharged hours of each month of a year. Each call
// opens its files, reads them through the store and closes them before it returns.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/datetime.h"

namespace qinghe {

// One student and subject whose hours left are at or below the limit.
struct LowHoursRow {
    int32_t number = 0;
    std::string name;     // from the first recharge record of the pair
    std::string subject;
    int64_t left = 0;     // summed 课时 minus summed 已用, truncated after every addition
    std::optional<DateTime> last_check_in;
    std::optional<DateTime> last_recharge;
    bool operator==(const LowHoursRow&) const = default;
};

enum class LowHoursScan { NoRechargeFile, NoCheckInFile, Read };

// Every pair of student number (within 1e-7 of a whole number) and exact subject met
// in 充值.edb whose hours left are at most `limit`, fewest hours first; pairs with the
// same hours stay in the order of their first recharge. The last check-in of the pair
// comes from 打卡.edb. A limit of 0 or less lists nobody, and reads nothing.
LowHoursScan read_low_hours(int limit, std::vector<LowHoursRow>& rows);

// Check-ins and recharged hours of each month of a year, January first.
struct MonthlyFigures {
    std::array<int64_t, 12> check_ins{};
    // Each month's 课时 summed, truncated toward zero after every addition.
    std::array<int64_t, 12> hours{};
    bool operator==(const MonthlyFigures&) const = default;
};

enum class FiguresScan { NoRechargeFile, NoCheckInFile, Read };

// The year's figures over every subject when `subject` is empty, else over exactly
// that 学科.
FiguresScan read_monthly_figures(int year, const std::string& subject, MonthlyFigures& figures);

}  // namespace qinghe
