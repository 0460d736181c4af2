#pragma once
// Which recharge record pays the hour of a check-in, the one rule both stores keep.
//
// Of the student's recharge records of the subject (学号 within 1e-7, 学科 the same
// bytes), the first in file order whose 已用 is below its 课时 pays; when none is, the
// first pays. Charging a used-up record while another still has hours would let the
// used-up one run below zero while the later recharge kept its hours for ever.
//
// The rule has two implementations, side by side here: one over records read in file
// order (record files), one as the order of an SQL query whose first row pays (a
// server, where the choice and the charge are one statement under a row lock).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "store/core/text_forms.h"

namespace qinghe {

struct RechargeHours {
    double used = 0;   // 已用
    double hours = 0;  // 课时
};

// The position of the record that pays, among the student's records of the subject in
// file order; nothing when there are none.
inline std::optional<size_t> paying_recharge(std::span<const RechargeHours> in_file_order) {
    for (size_t i = 0; i < in_file_order.size(); ++i)
        if (number_below(in_file_order[i].used, in_file_order[i].hours)) return i;
    if (!in_file_order.empty()) return 0;
    return std::nullopt;
}

// The same choice on a server: the student's rows of the subject in this order, the
// first row pays (a record with hours left before the others, then file order).
inline constexpr std::string_view kPayingRechargeOrderSql =
    "ORDER BY (coalesce(\"已用\", 0) - coalesce(\"课时\", 0) < -1e-7) DESC, id";

}  // namespace qinghe
