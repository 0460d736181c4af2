#pragma once
// A check-in as the check-in window makes it, on the numbered records: appends
// numbered_record(n) to the check-in file and raises 已用 of the one recharge record of
// student 1 by one, in one joint commit.
#include <string>

namespace qinghe::faults {

enum class NumberedCheckIn { Committed, NotOpened, Failed, NoChargedRecord };
NumberedCheckIn check_in_numbered(const std::string& check_ins, const std::string& recharges, int n);

}  // namespace qinghe::faults
