#pragma once
// The factory reset: emptying every file of business data. 设置.edb is kept.
#include <string>
#include <string_view>

#include "store/core/datetime.h"
#include "store/joint_edits.h"

namespace qinghe {

// The built-in super password that guards the reset; it is not the settings password.
inline constexpr std::string_view kSuperPassword = "kpq.tz8dfmx.vh";

// Empties 打卡, 充值, 学科 and 学生 and writes the reset's ledger entry, in one
// transaction: a file that does not exist is passed over; one that exists but cannot
// be opened (Missing) or emptied (Failed) leaves every file as it was.
JointResult empty_business_files(DateTime at);

}  // namespace qinghe
