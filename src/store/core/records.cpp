/*
 * Gives each typed record its values() list, the positional form that add_record takes, and gives
 * the text shown for a record file that cannot be opened. A list's order need not match the order
 * read() uses: SettingsRecord reads 登陆 before 密码 but lists 密码 first.
 */
#include "store/core/records.h"

#include "store/core/text_forms.h"

namespace qinghe {

std::string missing_file_message(const RecordLayout& layout) { return std::string(layout.missing_message); }

std::vector<Value> SettingsRecord::values() const {
    return {Value::boolean(打卡), Value::boolean(充值), Value::boolean(管理),
            Value::boolean(查询), Value::text(密码),    Value::boolean(登陆)};
}

std::vector<Value> SubjectRecord::values() const { return {Value::text(学科)}; }

std::vector<Value> StudentRecord::values() const {
    return {Value::integer(学号), Value::text(姓名), Value::boolean(性别),
            Value::text(学校),    Value::text(电话), Value::text(备注)};
}

std::vector<Value> RechargeRecord::values() const {
    // 学号 goes as a number here, while StudentRecord writes it as a 32-bit integer; 性别 goes as the
    // stored text, not as a boolean.
    return {Value::number(学号), Value::text(姓名),   Value::text(性别),  Value::datetime(时间),
            Value::text(学科),   Value::number(课时), Value::number(已用)};
}

std::vector<Value> CheckInRecord::values() const {
    return {Value::number(学号), Value::text(姓名), Value::text(性别), Value::text(学科), Value::datetime(打卡)};
}

}  // namespace qinghe
