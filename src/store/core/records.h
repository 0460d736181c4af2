#pragma once
// One typed record per record file: its fields with their kinds, read from the
// record under the cursor with the kind checks, and written as the positional values
// that add_record takes. Field names are constants, so a misspelt name does not compile.
#include <string>
#include <string_view>
#include <vector>

#include "store/core/datetime.h"
#include "store/core/layouts.h"
#include "store/core/text_forms.h"
#include "store/core/value.h"

namespace qinghe {

// Field names as read_field and modify_field take them.
namespace field {
inline constexpr std::string_view 打卡 = "打卡";  // 设置.edb: a switch; 打卡.edb: the check-in time
inline constexpr std::string_view 充值 = "充值";
inline constexpr std::string_view 管理 = "管理";
inline constexpr std::string_view 查询 = "查询";
inline constexpr std::string_view 密码 = "密码";
inline constexpr std::string_view 登陆 = "登陆";
inline constexpr std::string_view 学科 = "学科";
inline constexpr std::string_view 学号 = "学号";
inline constexpr std::string_view 姓名 = "姓名";
inline constexpr std::string_view 性别 = "性别";
inline constexpr std::string_view 学校 = "学校";
inline constexpr std::string_view 电话 = "电话";
inline constexpr std::string_view 备注 = "备注";
inline constexpr std::string_view 时间 = "时间";
inline constexpr std::string_view 课时 = "课时";
inline constexpr std::string_view 已用 = "已用";
}  // namespace field

// The sex as 充值.edb and 打卡.edb store it and the windows show it.
inline constexpr std::string_view kMale = "男";
inline constexpr std::string_view kFemale = "女";
inline std::string sex_text(bool male) { return std::string(male ? kMale : kFemale); }

// The error text for a record file that cannot be opened ("没有找到学生数据库！").
std::string missing_file_message(const RecordLayout& layout);

// 设置.edb: one record; only the first is read or written.
struct SettingsRecord {
    bool 打卡 = false;
    bool 充值 = false;
    bool 管理 = false;
    bool 查询 = false;
    std::string 密码;
    bool 登陆 = false;

    static const RecordLayout& layout() { return kSettingsLayout; }
    // The switches, then 登陆, then 密码, each with its kind check.
    template <class Store>
    static SettingsRecord read(Store& store) {
        SettingsRecord r;
        r.打卡 = store.read_bool(field::打卡);
        r.充值 = store.read_bool(field::充值);
        r.管理 = store.read_bool(field::管理);
        r.查询 = store.read_bool(field::查询);
        r.登陆 = store.read_bool(field::登陆);
        r.密码 = store.read_text(field::密码);
        return r;
    }
    std::vector<Value> values() const;
};

// 学科.edb
struct SubjectRecord {
    std::string 学科;

    static const RecordLayout& layout() { return kSubjectLayout; }
    template <class Store>
    static SubjectRecord read(Store& store) { return {store.read_text(field::学科)}; }
    std::vector<Value> values() const;
};

// 学生.edb
struct StudentRecord {
    int32_t 学号 = 0;
    std::string 姓名;
    bool 性别 = false;  // true is 男
    std::string 学校;
    std::string 电话;
    std::string 备注;

    static const RecordLayout& layout() { return kStudentLayout; }
    template <class Store>
    static StudentRecord read(Store& store) {
        StudentRecord r;
        r.学号 = number_to_int(store.read_number(field::学号));
        r.姓名 = store.read_text(field::姓名);
        r.性别 = store.read_bool(field::性别);
        r.学校 = store.read_text(field::学校);
        r.电话 = store.read_text(field::电话);
        r.备注 = store.read_text(field::备注);
        return r;
    }
    std::vector<Value> values() const;
};

// 充值.edb: one recharge of class hours and the hours used from it.
struct RechargeRecord {
    double 学号 = 0;
    std::string 姓名;
    std::string 性别;  // "男" or "女"
    DateTime 时间{};
    std::string 学科;
    double 课时 = 0;
    double 已用 = 0;

    static const RecordLayout& layout() { return kRechargeLayout; }
    template <class Store>
    static RechargeRecord read(Store& store) {
        RechargeRecord r;
        r.学号 = store.read_number(field::学号);
        r.姓名 = store.read_text(field::姓名);
        r.性别 = store.read_text(field::性别);
        r.时间 = store.read_datetime(field::时间);
        r.学科 = store.read_text(field::学科);
        r.课时 = store.read_number(field::课时);
        r.已用 = store.read_number(field::已用);
        return r;
    }
    std::vector<Value> values() const;
};

// 打卡.edb: one attendance.
struct CheckInRecord {
    double 学号 = 0;
    std::string 姓名;
    std::string 性别;  // "男" or "女"
    std::string 学科;
    DateTime 打卡{};

    static const RecordLayout& layout() { return kCheckInLayout; }
    template <class Store>
    static CheckInRecord read(Store& store) {
        CheckInRecord r;
        r.学号 = store.read_number(field::学号);
        r.姓名 = store.read_text(field::姓名);
        r.性别 = store.read_text(field::性别);
        r.学科 = store.read_text(field::学科);
        r.打卡 = store.read_datetime(field::打卡);
        return r;
    }
    std::vector<Value> values() const;
};

}  // namespace qinghe
