#include "store/core/layouts.h"

#include <array>

namespace qinghe {
namespace {

constexpr FieldDef kSettingsFields[] = {
    {"打卡", Kind::Boolean}, {"充值", Kind::Boolean}, {"管理", Kind::Boolean},
    {"查询", Kind::Boolean}, {"密码", Kind::Text},    {"登陆", Kind::Boolean},
};
constexpr FieldDef kSubjectFields[] = {{"学科", Kind::Text}};
constexpr FieldDef kStudentFields[] = {
    {"学号", Kind::Int32}, {"姓名", Kind::Text}, {"性别", Kind::Boolean},
    {"学校", Kind::Text},  {"电话", Kind::Text}, {"备注", Kind::Text},
};
constexpr FieldDef kRechargeFields[] = {
    {"学号", Kind::Number}, {"姓名", Kind::Text},   {"性别", Kind::Text},  {"时间", Kind::DateTime},
    {"学科", Kind::Text},   {"课时", Kind::Number}, {"已用", Kind::Number},
};
constexpr FieldDef kCheckInFields[] = {
    {"学号", Kind::Number}, {"姓名", Kind::Text}, {"性别", Kind::Text},
    {"学科", Kind::Text},   {"打卡", Kind::DateTime},
};
// One entry per change of hours or of the register: what was done, by which desk,
// to whom, the hours it moved, the balance it left, and the records it touched (0
// for none), so that any balance can be traced back entry by entry.
constexpr FieldDef kLedgerFields[] = {
    {"时间", Kind::DateTime}, {"桌台", Kind::Text},    {"动作", Kind::Text},      {"学号", Kind::Number},
    {"姓名", Kind::Text},     {"学科", Kind::Text},    {"课时", Kind::Number},    {"余额", Kind::Number},
    {"充值记录", Kind::Int64}, {"打卡记录", Kind::Int64}, {"原因", Kind::Text},
};

// The recharge window looks a clicked student up by number.
constexpr std::string_view kStudentIndexed[] = {"学号"};
// The windows search recharges and check-ins by student, subject and day.
constexpr std::string_view kRechargeIndexed[] = {"学号", "时间", "学科"};
constexpr std::string_view kCheckInIndexed[] = {"学号", "打卡", "学科"};
// A student's history is read by number; an undo finds the check-in's own entry.
constexpr std::string_view kLedgerIndexed[] = {"学号", "打卡记录"};

}  // namespace

const RecordLayout kSettingsLayout{"设置.edb", "没有找到设置数据库！", kSettingsFields, {}};
const RecordLayout kSubjectLayout{"学科.edb", "没有找到学科数据库！", kSubjectFields, {}};
const RecordLayout kStudentLayout{"学生.edb", "没有找到学生数据库！", kStudentFields, kStudentIndexed};
const RecordLayout kRechargeLayout{"充值.edb", "没有找到充值数据库！", kRechargeFields, kRechargeIndexed};
const RecordLayout kCheckInLayout{"打卡.edb", "没有找到打卡数据库！", kCheckInFields, kCheckInIndexed};
const RecordLayout kLedgerLayout{"变更记录.edb", "没有找到变更记录数据库！", kLedgerFields, kLedgerIndexed};

std::span<const RecordLayout* const> all_layouts() {
    static const std::array<const RecordLayout*, 6> kAll = {
        &kSettingsLayout, &kSubjectLayout, &kStudentLayout, &kRechargeLayout, &kCheckInLayout, &kLedgerLayout};
    return kAll;
}

}  // namespace qinghe
