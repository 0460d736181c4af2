#pragma once
// The change ledger, 变更记录.edb: one entry for every change of hours or of the
// register, written in the same transaction as the change itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/core/datetime.h"
#include "store/core/layouts.h"
#include "store/core/records.h"
#include "store/core/value.h"

namespace qinghe {

namespace field {
inline constexpr std::string_view 桌台 = "桌台";
inline constexpr std::string_view 动作 = "动作";
inline constexpr std::string_view 余额 = "余额";
inline constexpr std::string_view 充值记录 = "充值记录";
inline constexpr std::string_view 打卡记录 = "打卡记录";
inline constexpr std::string_view 原因 = "原因";
}  // namespace field

// What an entry records. The file holds the action's text, so that other programs
// read it without this list; new kinds only ever go at the end.
enum class LedgerAction {
    Recharge,         // 充值: +课时 on a new recharge record
    CheckIn,          // 打卡: −1, charged to 充值记录
    UndoCheckIn,      // 撤销打卡: +1 back to 充值记录
    CorrectRecharge,  // 更正充值: 课时 of 充值记录 set anew, the difference
    StudentAdded,     // 添加学生
    StudentEdited,    // 修改学生
    StudentDeleted,   // 删除学生
    SubjectAdded,     // 添加学科
    SubjectDeleted,   // 删除学科
    FactoryReset,     // 恢复出厂设置
    OpeningBalance,   // 期初余额: hours brought over from before this program
};

std::string_view ledger_action_text(LedgerAction action);
// The action of a stored text; nothing for a text no action has.
std::optional<LedgerAction> ledger_action_of(std::string_view text);

struct LedgerEntry {
    DateTime 时间{};
    std::string 桌台;  // the desk: the machine's name
    LedgerAction 动作 = LedgerAction::Recharge;
    double 学号 = 0;
    std::string 姓名;
    std::string 学科;
    double 课时 = 0;       // the change in hours: +10, −1, +1
    double 余额 = 0;       // the subject's balance for the student after the change
    int64_t 充值记录 = 0;  // the recharge record touched (0: none)
    int64_t 打卡记录 = 0;  // the check-in record touched (0: none)
    std::string 原因;      // the reason, where one was given

    static const RecordLayout& layout() { return kLedgerLayout; }
    // A 动作 no action of this version has (a later version's) reads as 充值: its
    // 课时 and 余额 still say what it did to the balance.
    template <class Store>
    static LedgerEntry read(Store& store) {
        LedgerEntry e;
        e.时间 = store.read_datetime(field::时间);
        e.桌台 = store.read_text(field::桌台);
        e.动作 = ledger_action_of(store.read_text(field::动作)).value_or(LedgerAction::Recharge);
        e.学号 = store.read_number(field::学号);
        e.姓名 = store.read_text(field::姓名);
        e.学科 = store.read_text(field::学科);
        e.课时 = store.read_number(field::课时);
        e.余额 = store.read_number(field::余额);
        e.充值记录 = static_cast<int64_t>(store.read_number(field::充值记录));
        e.打卡记录 = static_cast<int64_t>(store.read_number(field::打卡记录));
        e.原因 = store.read_text(field::原因);
        return e;
    }
    std::vector<Value> values() const;
};

}  // namespace qinghe
