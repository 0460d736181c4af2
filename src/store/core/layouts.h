#pragma once
// The layouts of the six record files: field names, order and kinds.
#include <span>
#include <string_view>

#include "store/core/value.h"

namespace qinghe {

struct FieldDef {
    std::string_view name;
    Kind kind;
};

struct RecordLayout {
    std::string_view file_name;        // "学生.edb"
    std::string_view missing_message;  // "没有找到学生数据库！"
    std::span<const FieldDef> fields;
    std::span<const std::string_view> indexed_fields;  // fields with an index
};

extern const RecordLayout kSettingsLayout;  // 设置.edb
extern const RecordLayout kSubjectLayout;   // 学科.edb
extern const RecordLayout kStudentLayout;   // 学生.edb
extern const RecordLayout kRechargeLayout;  // 充值.edb
extern const RecordLayout kCheckInLayout;   // 打卡.edb
extern const RecordLayout kLedgerLayout;    // 变更记录.edb, the change ledger


// The six layouts in the order 设置, 学科, 学生, 充值, 打卡, 变更记录.
std::span<const RecordLayout* const> all_layouts();

}  // namespace qinghe
