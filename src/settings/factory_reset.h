#pragma once
// The factory reset: emptying every file of business data. 设置.edb is kept.
#include <string>
#include <string_view>

namespace qinghe {

// The built-in super password that guards the reset; it is not the settings password.
inline constexpr std::string_view kSuperPassword = "kpq.tz8dfmx.vh";

// Empties 打卡, 充值, 学科 and 学生, in this order. A file that does not exist is
// passed over; one that exists but cannot be opened or emptied makes the result
// false, and the remaining files are still emptied. The first refused write puts
// its file and reason into `problem`.
bool empty_business_files(std::string* problem = nullptr);

}  // namespace qinghe
