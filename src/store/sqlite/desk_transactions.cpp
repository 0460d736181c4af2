#include "store/sqlite/desk_transactions.h"

#include <memory>
#include <string>
#include <vector>

#include "store/core/paying_recharge.h"
#include "store/core/field_fit.h"
#include "store/core/file_names.h"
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

// The file of a layout in the working directory, opened with every check.
std::unique_ptr<RecordTable> open_table(const RecordLayout& layout) {
    OpenError why;
    return open_record_table(complete_record_file_name(file_name(layout)), {}, why);
}

// Appends a record with add_record's rules: left-out fields empty, all-or-nothing kind test.
bool append_record(RecordTable& table, const std::vector<Value>& values) {
    std::vector<Value> row;
    return fit_record(values, table.fields(), row) && table.append(row);
}

CheckInResult record_alone(const CheckInRecord& record) {
    const std::unique_ptr<RecordTable> checkins = open_table(kCheckInLayout);
    if (!checkins) return CheckInResult::NoCheckInFile;
    return append_record(*checkins, record.values()) ? CheckInResult::RecordedNoRechargeFile
                                                     : CheckInResult::FailedNoRechargeFile;
}

}  // namespace

CheckInResult check_in(const CheckInRecord& record) {
    JointChange change;
    switch (change.begin(file_name(kCheckInLayout), file_name(kRechargeLayout))) {
        case JointChange::Begin::FirstMissing: return CheckInResult::NoCheckInFile;
        case JointChange::Begin::SecondMissing: return record_alone(record);
        case JointChange::Begin::Failed: return CheckInResult::Failed;
        case JointChange::Begin::Begun: break;
    }
    using File = JointChange::File;
    // The student's records through the index on 学号 (a few), the subject tested
    // here: a subject's records can be thousands.
    const auto of_student = change.select(File::Second, {Condition::number_equals(std::string(field::学号), record.学号)},
                                          {field::学科, field::已用, field::课时});
    std::vector<const JointChange::Row*> of_subject;
    std::vector<RechargeHours> hours;
    for (const JointChange::Row& r : of_student) {
        if (text_of(r.values[0]) != record.学科) continue;
        of_subject.push_back(&r);
        hours.push_back({number_of(r.values[1]), number_of(r.values[2])});
    }
    if (!change.append(File::First, record.values())) return CheckInResult::Failed;
    if (const auto pays = paying_recharge(hours)) {
        const double used = hours[*pays].used;
        if (!change.modify_field(File::Second, of_subject[*pays]->id, field::已用, Value::number(used + 1)))
            return CheckInResult::Failed;
    }
    return change.commit() ? CheckInResult::CheckedIn : CheckInResult::Failed;
}

StudentAdd add_student(const StudentRecord& student, const std::function<bool()>& confirm_same_name) {
    const std::unique_ptr<RecordTable> students = open_table(kStudentLayout);
    if (!students) return StudentAdd::NoFile;
    const bool same_name = students->find_next({Condition::text_equals(std::string(field::姓名), student.姓名)});
    if (same_name && !confirm_same_name()) return StudentAdd::Cancelled;
    students->stop_reading();
    return append_record(*students, student.values()) ? StudentAdd::Added : StudentAdd::WriteFailed;
}

}  // namespace qinghe::sqlite
