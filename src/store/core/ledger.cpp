/*
 * Maps each LedgerAction to the text stored in 动作 and back, by its position in one table. It also
 * turns an entry into values in the ledger layout's field order.
 */
#include "store/core/ledger.h"

#include <array>

namespace qinghe {
namespace {

// The order must follow LedgerAction's enumerators, since both conversions cast between the enum
// and the index.
constexpr std::array<std::string_view, 11> kActionTexts = {
    "充值",     "打卡",     "撤销打卡", "更正充值",     "添加学生", "修改学生",
    "删除学生", "添加学科", "删除学科", "恢复出厂设置", "期初余额",
};

}  // namespace

std::string_view ledger_action_text(LedgerAction action) { return kActionTexts[static_cast<size_t>(action)]; }

std::optional<LedgerAction> ledger_action_of(std::string_view text) {
    for (size_t i = 0; i < kActionTexts.size(); ++i)
        if (kActionTexts[i] == text) return static_cast<LedgerAction>(i);
    return std::nullopt;
}

// The values follow kLedgerFields' order; the two record ids go as Int64 values.
std::vector<Value> LedgerEntry::values() const {
    return {Value::datetime(时间),
            Value::text(桌台),
            Value::text(std::string(ledger_action_text(动作))),
            Value::number(学号),
            Value::text(姓名),
            Value::text(学科),
            Value::number(课时),
            Value::number(余额),
            Value::whole(Kind::Int64, 充值记录),
            Value::whole(Kind::Int64, 打卡记录),
            Value::text(原因)};
}

}  // namespace qinghe
