#include "store/core/text_forms.h"
#include "store/desk_actions.h"

#include <optional>
#include <string>
#include <utility>

#include "store/backend_choice.h"
#include "store/ledger_changes.h"
#include "store/pg/desk_transactions.h"
#include "store/record_store.h"
#include "store/sqlite/desk_transactions.h"

namespace qinghe {
namespace {

CheckInDone check_in_on_server(const CheckInRecord& record) {
    // One server transaction under the locks that keep two desks from checking the
    // same student in twice. Refused (another desk was first) or not, nothing is
    // half written.
    const ServerCheckIn done =
        server_check_in(".", {record.学号, record.姓名, record.性别, record.学科, record.打卡});
    switch (done.outcome) {
        case CheckInOutcome::CheckedIn: return {CheckInResult::CheckedIn};
        case CheckInOutcome::AlreadyToday: return {CheckInResult::AlreadyToday, done.already_at};
        case CheckInOutcome::NoLedger: return {CheckInResult::NoLedgerFile};
        case CheckInOutcome::Failed: break;
    }
    return {CheckInResult::Failed, {}, done.problem};
}

// The same-name question, asked before the add with nothing held: it needs no lock.
// What ends the add (no register, or the desk said no); nothing when it goes on.
std::optional<StudentAdd> same_name_stops(const StudentRecord& student, const std::function<bool()>& confirm_same_name) {
    RecordStore store;
    if (!store.open_file(std::string(kStudentLayout.file_name))) return StudentAdd::NoFile;
    const bool same_name = store.find_next({Condition::text_equals(std::string(field::姓名), student.姓名)});
    store.close_file();
    if (same_name && !confirm_same_name()) return StudentAdd::Cancelled;
    return std::nullopt;
}

// Another desk may add a student between the register's listing and this add, so
// the number is taken afresh under the server's lock and the shown one is not used.
StudentAdd add_student_on_server(const StudentRecord& student, const std::function<bool()>& confirm_same_name,
                                 std::string& problem) {
    if (const auto stop = same_name_stops(student, confirm_same_name)) return *stop;
    return server_add_student(".", student.姓名, student.性别, student.学校, student.电话, student.备注, problem,
                              current_datetime())
               ? StudentAdd::Added
               : StudentAdd::WriteFailed;
}

// The same-name question first; then the student and his ledger entry together.
StudentAdd add_student_to_files(const StudentRecord& student, const std::function<bool()>& confirm_same_name,
                                std::string& problem) {
    if (const auto stop = same_name_stops(student, confirm_same_name)) return *stop;
    const JointResult added = append_student(student, current_datetime());
    switch (added.run) {
        case JointRun::Committed: return StudentAdd::Added;
        case JointRun::Missing: return added.missing == &kStudentLayout ? StudentAdd::NoFile : StudentAdd::NoLedgerFile;
        case JointRun::Refused:
        case JointRun::Failed: break;
    }
    problem = added.problem;
    return StudentAdd::WriteFailed;
}

}  // namespace

CheckInDone check_in(const CheckInRecord& record) {
    switch (backend_for_folder(".")) {
        case Backend::Server: return check_in_on_server(record);
        case Backend::RecordFiles: break;
    }
    return sqlite::check_in(record);
}

StudentAdd add_student(const StudentRecord& student, const std::function<bool()>& confirm_same_name,
                       std::string* problem) {
    std::string why;
    StudentAdd added = StudentAdd::Added;
    switch (backend_for_folder(".")) {
        case Backend::Server: added = add_student_on_server(student, confirm_same_name, why); break;
        case Backend::RecordFiles: added = add_student_to_files(student, confirm_same_name, why); break;
    }
    if (problem != nullptr) *problem = std::move(why);
    return added;
}

}  // namespace qinghe
