#include "store/sqlite/desk_transactions.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/core/paying_recharge.h"
#include "store/core/field_fit.h"
#include "store/core/file_names.h"
#include "store/core/desk_name.h"
#include "store/core/ledger.h"
#include "store/core/record_errors.h"
#include "store/sqlite/joint_change.h"
#include "store/sqlite/record_table.h"

namespace qinghe::sqlite {
namespace {

std::string file_name(const RecordLayout& layout) { return std::string(layout.file_name); }

// The kind checks read_number and read_text make, for values read through a joint change.
double number_of(const Value& v) {
    if (!v.is_numeric()) fatal_not_a_number();
    return v.to_number();
}
const std::string& text_of(const Value& v) {
    if (v.kind() != Kind::Text) fatal_kind_mismatch();
    return v.as_text();
}

// The record's student (学号 within 1e-7) and subject on the record's day: the
// student's check-ins through the index on 学号, the subject and day tested here.
Filter same_student(const CheckInRecord& record) {
    return {Condition::number_equals(std::string(field::学号), record.学号)};
}
bool same_day_and_subject(const CheckInRecord& record, const std::string& subject, DateTime at) {
    return subject == record.学科 && date_part(at) == date_part(record.打卡);
}

// The file of a layout in the working directory, opened with every check.
std::unique_ptr<RecordTable> open_table(const RecordLayout& layout) {
    OpenError why;
    return open_record_table(complete_record_file_name(file_name(layout)), {}, why);
}

// The time of a check-in of the record's student and subject on its day in the file.
std::optional<DateTime> checked_in_that_day(RecordTable& checkins, const CheckInRecord& record) {
    const int subject = checkins.field_index(field::学科);
    const int time = checkins.field_index(field::打卡);
    while (checkins.find_next(same_student(record))) {
        std::string s;
        DateTime at{};
        if (!checkins.read_text(subject, s)) fatal_kind_mismatch(checkins.path(), field::学科);
        if (!checkins.read_datetime(time, at)) fatal_kind_mismatch(checkins.path(), field::打卡);
        if (same_day_and_subject(record, s, at)) return at;
        checkins.skip();
    }
    return std::nullopt;
}

// Appends a record with add_record's rules: left-out fields empty, all-or-nothing kind test.
bool append_record(RecordTable& table, const std::vector<Value>& values) {
    std::vector<Value> row;
    return fit_record(values, table.fields(), row) && table.append(row);
}

// The ledger's entry of a check-in: −1 when an hour was charged, else nothing moved.
LedgerEntry check_in_entry(const CheckInRecord& record, int64_t check_in_id, int64_t charged_id, double balance) {
    LedgerEntry e;
    e.时间 = record.打卡;
    e.桌台 = desk_name();
    e.动作 = LedgerAction::CheckIn;
    e.学号 = record.学号;
    e.姓名 = record.姓名;
    e.学科 = record.学科;
    e.课时 = charged_id != 0 ? -1 : 0;
    e.余额 = balance;
    e.充值记录 = charged_id;
    e.打卡记录 = check_in_id;
    return e;
}

// 充值.edb is not there: the check-in and its entry alone, still together.
CheckInDone record_alone(const CheckInRecord& record) {
    {
        const std::unique_ptr<RecordTable> checkins = open_table(kCheckInLayout);
        if (!checkins) return {CheckInResult::NoCheckInFile};
    }
    JointChange change;
    using File = JointChange::File;
    switch (change.begin(file_name(kCheckInLayout), file_name(kLedgerLayout))) {
        case JointChange::Begin::Begun: break;
        case JointChange::Begin::FirstMissing: return {CheckInResult::NoCheckInFile};
        case JointChange::Begin::SecondMissing:
        case JointChange::Begin::LaterMissing: return {CheckInResult::NoLedgerFile};
        case JointChange::Begin::Failed: return {CheckInResult::FailedNoRechargeFile, {}, change.problem()};
    }
    for (const JointChange::Row& r : change.select(File::First, same_student(record), {field::学科, field::打卡})) {
        if (r.values[1].kind() != Kind::DateTime) fatal_kind_mismatch();
        if (same_day_and_subject(record, text_of(r.values[0]), r.values[1].as_datetime()))
            return {CheckInResult::AlreadyToday, r.values[1].as_datetime()};
    }
    if (change.append(File::First, record.values())) {
        const int64_t id = change.last_appended();
        if (change.append(File::Second, check_in_entry(record, id, 0, 0).values()) && change.commit())
            return {CheckInResult::RecordedNoRechargeFile};
    }
    return {CheckInResult::FailedNoRechargeFile, {}, change.problem()};
}

}  // namespace

CheckInDone check_in(const CheckInRecord& record) {
    JointChange change;
    switch (change.begin({file_name(kCheckInLayout), file_name(kRechargeLayout), file_name(kLedgerLayout)})) {
        case JointChange::Begin::FirstMissing: return {CheckInResult::NoCheckInFile};
        case JointChange::Begin::SecondMissing: return record_alone(record);
        case JointChange::Begin::LaterMissing: return {CheckInResult::NoLedgerFile};
        case JointChange::Begin::Failed: return {CheckInResult::Failed, {}, change.problem()};
        case JointChange::Begin::Begun: break;
    }
    using File = JointChange::File;
    // Under the write lock of both files: a check-in that another program committed
    // a moment ago is seen here.
    for (const JointChange::Row& r : change.select(File::First, same_student(record), {field::学科, field::打卡})) {
        if (r.values[1].kind() != Kind::DateTime) fatal_kind_mismatch();
        if (same_day_and_subject(record, text_of(r.values[0]), r.values[1].as_datetime()))
            return {CheckInResult::AlreadyToday, r.values[1].as_datetime()};
    }
    // The student's records through the index on 学号 (a few), the subject tested
    // here: a subject's records can be thousands.
    const auto of_student = change.select(File::Second, same_student(record), {field::学科, field::已用, field::课时});
    std::vector<const JointChange::Row*> of_subject;
    std::vector<RechargeHours> hours;
    double balance = 0;
    for (const JointChange::Row& r : of_student) {
        if (text_of(r.values[0]) != record.学科) continue;
        of_subject.push_back(&r);
        hours.push_back({number_of(r.values[1]), number_of(r.values[2])});
        balance += hours.back().hours - hours.back().used;
    }
    if (!change.append(File::First, record.values())) return {CheckInResult::Failed, {}, change.problem()};
    const int64_t check_in_id = change.last_appended();
    int64_t charged = 0;
    if (const auto pays = paying_recharge(hours)) {
        const double used = hours[*pays].used;
        charged = of_subject[*pays]->id;
        if (!change.modify_field(File::Second, charged, field::已用, Value::number(used + 1)))
            return {CheckInResult::Failed, {}, change.problem()};
        balance -= 1;
    }
    if (!change.append(File::Third, check_in_entry(record, check_in_id, charged, balance).values()))
        return {CheckInResult::Failed, {}, change.problem()};
    if (change.commit()) return {CheckInResult::CheckedIn};
    return {CheckInResult::Failed, {}, change.problem()};
}

StudentAdd add_student(const StudentRecord& student, const std::function<bool()>& confirm_same_name,
                       std::string& problem) {
    const std::unique_ptr<RecordTable> students = open_table(kStudentLayout);
    if (!students) return StudentAdd::NoFile;
    const bool same_name = students->find_next({Condition::text_equals(std::string(field::姓名), student.姓名)});
    if (same_name && !confirm_same_name()) return StudentAdd::Cancelled;
    students->stop_reading();
    if (append_record(*students, student.values())) return StudentAdd::Added;
    problem = students->write_problem();
    return StudentAdd::WriteFailed;
}

}  // namespace qinghe::sqlite
