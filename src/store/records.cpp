/*
 * Moves records between a RecordStore and typed structs, one pair of functions per record type.
 * Each read fetches every field by name from the record under the store's cursor, through the
 * store's kind-checked readers, so a field of another kind is fatal there. Each values builds the
 * positional list that add_record and modify_record take, so its order must be the file's field
 * order, which read never depends on.
 */
#include "store/records.h"

#include "store/record_store.h"
#include "store/text_forms.h"

namespace qinghe {

// Copies the layout's fixed message into a new string.
std::string missing_file_message(const RecordLayout& layout) { return std::string(layout.missing_message); }

SettingsRecord SettingsRecord::read(RecordStore& store) {
    SettingsRecord r;
    r.打卡 = store.read_bool(field::打卡);
    r.充值 = store.read_bool(field::充值);
    r.管理 = store.read_bool(field::管理);
    r.查询 = store.read_bool(field::查询);
    r.登陆 = store.read_bool(field::登陆);
    r.密码 = store.read_text(field::密码);
    return r;
}

// 密码 comes before 登陆 here but after it in read: only this list is positional, since read goes by
// name.
std::vector<Value> SettingsRecord::values() const {
    return {Value::boolean(打卡), Value::boolean(充值), Value::boolean(管理),
            Value::boolean(查询), Value::text(密码),    Value::boolean(登陆)};
}

SubjectRecord SubjectRecord::read(RecordStore& store) { return {store.read_text(field::学科)}; }

std::vector<Value> SubjectRecord::values() const { return {Value::text(学科)}; }

StudentRecord StudentRecord::read(RecordStore& store) {
    StudentRecord r;
    // 学号 may be any numeric kind in the file; read_number widens it to double, and number_to_int
    // turns it back into the integer that values writes.
    r.学号 = number_to_int(store.read_number(field::学号));
    r.姓名 = store.read_text(field::姓名);
    r.性别 = store.read_bool(field::性别);
    r.学校 = store.read_text(field::学校);
    r.电话 = store.read_text(field::电话);
    r.备注 = store.read_text(field::备注);
    return r;
}

std::vector<Value> StudentRecord::values() const {
    return {Value::integer(学号), Value::text(姓名), Value::boolean(性别),
            Value::text(学校),    Value::text(电话), Value::text(备注)};
}

RechargeRecord RechargeRecord::read(RecordStore& store) {
    RechargeRecord r;
    // Unlike StudentRecord, 学号 stays a double here and is written back as a number value.
    r.学号 = store.read_number(field::学号);
    r.姓名 = store.read_text(field::姓名);
    // 性别 is text in this file, while StudentRecord reads it as a bool.
    r.性别 = store.read_text(field::性别);
    r.时间 = store.read_datetime(field::时间);
    r.学科 = store.read_text(field::学科);
    r.课时 = store.read_number(field::课时);
    r.已用 = store.read_number(field::已用);
    return r;
}

std::vector<Value> RechargeRecord::values() const {
    return {Value::number(学号), Value::text(姓名),   Value::text(性别),  Value::datetime(时间),
            Value::text(学科),   Value::number(课时), Value::number(已用)};
}

CheckInRecord CheckInRecord::read(RecordStore& store) {
    CheckInRecord r;
    r.学号 = store.read_number(field::学号);
    r.姓名 = store.read_text(field::姓名);
    r.性别 = store.read_text(field::性别);
    r.学科 = store.read_text(field::学科);
    r.打卡 = store.read_datetime(field::打卡);
    return r;
}

std::vector<Value> CheckInRecord::values() const {
    return {Value::number(学号), Value::text(姓名), Value::text(性别), Value::text(学科), Value::datetime(打卡)};
}

}  // namespace qinghe
