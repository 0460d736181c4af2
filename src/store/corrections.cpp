/*
 * Carries out three corrections to booked records (undoing a check-in, changing a recharge's hours
 * and editing a student) and two lookups of a record's id. Undo and correct refuse a blank reason;
 * on a server they then try the server's own correction and fall back only when it reports no
 * table. Otherwise each correction runs a joint edit over every record file it touches, so the
 * record change, any copies and the ledger entry are made in one run. The callbacks answer Refuse,
 * Fail or Commit, and outcome turns the run into a CorrectionDone.
 */
#include "store/corrections.h"

#include <utility>
#include <vector>

#include "store/backend_choice.h"
#include "store/core/ledger.h"
#include "store/core/record_errors.h"
#include "store/core/text_forms.h"
#include "store/joint_edits.h"
#include "store/ledger_entries.h"
#include "store/pg/correction_transactions.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

// A reason made only of ASCII or ideographic spaces counts as blank.
bool blank(const std::string& reason) { return remove_spaces(reason).empty(); }

// A non-numeric value ends the program through fatal_not_a_number instead of reading as 0.
double number_of(const Value& v) {
    if (!v.is_numeric()) fatal_not_a_number();
    return v.to_number();
}
std::string text_of(const Value& v) {
    if (v.kind() != Kind::Text) fatal_kind_mismatch();
    return v.as_text();
}

Filter of_student(double number) { return {Condition::number_equals(std::string(field::学号), number)}; }

// refused is the Correction that a Refuse from the callback stands for, as each caller chooses;
// Missing carries the file the run reported.
CorrectionDone outcome(const JointResult& run, Correction refused) {
    switch (run.run) {
        case JointRun::Committed: return {Correction::Done};
        case JointRun::Refused: return {refused};
        case JointRun::Missing: return {Correction::Missing, run.missing};
        case JointRun::Failed: break;
    }
    return {Correction::Failed, nullptr, run.problem};
}

// On a server the corrections go as their own statements, in a round trip or two
// rather than one per read and write. A table that is not there is left to the joint
// edit, which names it.
bool served_by_server() { return backend_for_folder(".") == Backend::Server; }

// The callers fall back to the joint edit on NoTable, so it never arrives here; it maps to Failed
// like Failed itself.
CorrectionDone outcome(const ServerCorrectionDone& done) {
    switch (done.outcome) {
        case ServerCorrection::Done: return {Correction::Done, nullptr, {}};
        case ServerCorrection::NotFound: return {Correction::NotFound, nullptr, {}};
        case ServerCorrection::BelowUsed: return {Correction::BelowUsed, nullptr, {}};
        case ServerCorrection::NoTable:
        case ServerCorrection::Failed: break;
    }
    return {Correction::Failed, nullptr, done.problem};
}

// The recharge record that paid a check-in: the one its ledger entry names, when that
// record is still the student's of the subject; else (a check-in from before the
// ledger) his last record of the subject with 已用 above 0. 0 when none. Also the
// subject's balance before the undo, from the same read.
struct Paid {
    int64_t by = 0;
    double used = 0;  // its 已用
    double balance = 0;
};
Paid paying_record(JointEdit& edit, int64_t check_in_id, double number, const std::string& subject) {
    int64_t named = 0;
    bool entry_found = false;
    // Narrowed by the student first: his few entries through the index on 学号, on
    // either store (a server compares the whole-number 打卡记录 with a number only
    // row by row).
    const Filter entry_of_check_in{Condition::number_equals(std::string(field::学号), number),
                                   Condition::number_equals(std::string(field::打卡记录), static_cast<double>(check_in_id))};
    // The filter only narrows the rows. Each row is still checked for a check-in action and for
    // the same student and subject, and the last row that passes sets named.
    for (const JointEdit::Row& r : edit.select(kLedgerLayout, entry_of_check_in,
                                               {field::动作, field::学号, field::学科, field::充值记录})) {
        if (text_of(r.values[0]) != ledger_action_text(LedgerAction::CheckIn)) continue;
        if (!numbers_equal(number_of(r.values[1]), number) || text_of(r.values[2]) != subject) continue;
        // An id is given again only after its record was removed: the last entry is this record's.
        named = static_cast<int64_t>(number_of(r.values[3]));
        entry_found = true;
    }
    Paid paid;
    Paid last_used;
    bool named_is_there = false;
    // One pass over the student's recharges both looks for the named record and sums 课时 minus 已用
    // over the subject, giving the balance before the undo.
    for (const JointEdit::Row& r :
         edit.select(kRechargeLayout, of_student(number), {field::学科, field::已用, field::课时})) {
        if (text_of(r.values[0]) != subject) continue;
        const double used = number_of(r.values[1]);
        paid.balance += number_of(r.values[2]) - used;
        if (r.id == named) named_is_there = true, paid.by = r.id, paid.used = used;
        // The fallback is the last record with 已用 above 1e-7 in the order select returns them.
        if (used > 1e-7) last_used.by = r.id, last_used.used = used;
    }
    // The named record is used while it is still there. An entry naming 0 means no record paid, so
    // nothing is given back. With no entry, or with the named record gone, the fallback is used
    // with the same balance.
    if (entry_found && (named == 0 || named_is_there)) {
        if (named == 0) paid.by = 0;
        return paid;
    }
    last_used.balance = paid.balance;
    return last_used;
}

}  // namespace

CorrectionDone undo_check_in(int64_t check_in_id, const std::string& reason, DateTime at) {
    if (blank(reason)) return {Correction::NoReason};
    if (served_by_server()) {
        const ServerCorrectionDone done = server_undo_check_in(".", check_in_id, reason, at);
        if (done.outcome != ServerCorrection::NoTable) return outcome(done);
    }
    const JointResult run = run_joint_edit({&kCheckInLayout, &kRechargeLayout, &kLedgerLayout}, [&](JointEdit& edit) {
        // values follow this list: [0] 学号, [1] 姓名, [2] 学科.
        const auto checkin = edit.read(kCheckInLayout, check_in_id, {field::学号, field::姓名, field::学科});
        if (!checkin) return ChangeStep::Refuse;
        const double number = number_of(checkin->values[0]);
        const std::string subject = text_of(checkin->values[2]);
        if (!edit.hold_student_subject(number, subject)) return ChangeStep::Fail;
        const Paid paid = paying_record(edit, check_in_id, number, subject);
        // The check-in is removed even when no recharge paid it; then no hour is given back and
        // the entry books 0.
        if (!edit.remove(kCheckInLayout, check_in_id)) return ChangeStep::Fail;
        double back = 0;
        if (paid.by != 0) {
            // Gives back one hour to the paying record: 已用 2 becomes 1.
            if (!edit.modify_field(kRechargeLayout, paid.by, field::已用, Value::number(paid.used - 1)))
                return ChangeStep::Fail;
            back = 1;
        }
        LedgerEntry e;
        e.时间 = at;
        e.动作 = LedgerAction::UndoCheckIn;
        e.学号 = number;
        e.姓名 = text_of(checkin->values[1]);
        e.学科 = subject;
        e.课时 = back;
        // The balance after the undo: 3 hours left before, plus the 1 given back, books 4.
        e.余额 = paid.balance + back;
        e.充值记录 = paid.by;
        e.打卡记录 = check_in_id;
        e.原因 = reason;
        return append_ledger_entry(edit, std::move(e)) ? ChangeStep::Commit : ChangeStep::Fail;
    });
    // A check-in that is not there refuses, and so reads as NotFound.
    return outcome(run, Correction::NotFound);
}

CorrectionDone correct_recharge(int64_t recharge_id, double hours, const std::string& reason, DateTime at) {
    if (blank(reason)) return {Correction::NoReason};
    if (served_by_server()) {
        const ServerCorrectionDone done = server_correct_recharge(".", recharge_id, hours, reason, at);
        if (done.outcome != ServerCorrection::NoTable) return outcome(done);
    }
    // The callback sets refused before it refuses, so outcome can tell a missing record from hours
    // below those used.
    Correction refused = Correction::NotFound;
    const JointResult run = run_joint_edit({&kRechargeLayout, &kLedgerLayout}, [&](JointEdit& edit) {
        refused = Correction::NotFound;
        const auto recharge =
            edit.read(kRechargeLayout, recharge_id, {field::学号, field::姓名, field::学科, field::课时, field::已用});
        if (!recharge) return ChangeStep::Refuse;
        const double number = number_of(recharge->values[0]);
        const std::string subject = text_of(recharge->values[2]);
        const double before = number_of(recharge->values[3]);
        const double used = number_of(recharge->values[4]);
        // Negative hours are refused, and so are hours below 已用 by more than the tolerance: with 5
        // used, 4.9 is refused and 5 - 1e-8 passes.
        if (hours < 0 || number_below(hours, used)) {
            refused = Correction::BelowUsed;
            return ChangeStep::Refuse;
        }
        if (!edit.hold_student_subject(number, subject) ||
            !edit.modify_field(kRechargeLayout, recharge_id, field::课时, Value::number(hours)))
            return ChangeStep::Fail;
        LedgerEntry e;
        e.时间 = at;
        e.动作 = LedgerAction::CorrectRecharge;
        e.学号 = number;
        e.姓名 = text_of(recharge->values[1]);
        e.学科 = subject;
        // The entry books the change, not the new total: going from 10 to 12 hours books 2. The
        // balance is read after the change is made.
        e.课时 = hours - before;
        e.余额 = subject_balance(edit, number, subject);
        e.充值记录 = recharge_id;
        e.原因 = reason;
        return append_ledger_entry(edit, std::move(e)) ? ChangeStep::Commit : ChangeStep::Fail;
    });
    return outcome(run, refused);
}

CorrectionDone edit_student(const StudentRecord& edited, DateTime at) {
    const JointResult run = run_joint_edit(
        {&kStudentLayout, &kRechargeLayout, &kCheckInLayout, &kLedgerLayout}, [&](JointEdit& edit) {
            // The record is found by number; 学号 itself is never changed, only the fields after it.
            const auto rows = edit.select(kStudentLayout, of_student(edited.学号), {field::姓名, field::性别});
            if (rows.empty()) return ChangeStep::Refuse;
            // The first in file order, as a delete finds him.
            const JointEdit::Row& student = rows.front();
            const std::string old_name = text_of(student.values[0]);
            // 性别 is checked here by hand, since text_of accepts only text.
            if (student.values[1].kind() != Kind::Boolean) fatal_kind_mismatch();
            const bool old_boy = student.values[1].as_bool();
            const std::vector<Value> values = edited.values();
            const std::string_view names[] = {field::姓名, field::性别, field::学校, field::电话, field::备注};
            // values[i + 1] skips 学号, the first of StudentRecord::values, so that names lines up
            // with the rest.
            for (size_t i = 0; i < std::size(names); ++i)
                if (!edit.modify_field(kStudentLayout, student.id, names[i], values[i + 1])) return ChangeStep::Fail;
            std::string what;
            // Only name and sex changes are described, old and new joined by an arrow and the two
            // parts by a full-width semicolon. An edit of school, phone or remark alone leaves
            // this empty but still books an entry.
            if (old_name != edited.姓名) what += "姓名：" + old_name + " → " + edited.姓名;
            if (old_boy != edited.性别)
                what += std::string(what.empty() ? "" : "；") + "性别：" + sex_text(old_boy) + " → " + sex_text(edited.性别);
            if (!what.empty()) {
                // The copies carry the name and sex too, so that a search by the new
                // name finds the whole history.
                for (const RecordLayout* copies : {&kRechargeLayout, &kCheckInLayout})
                    for (const JointEdit::Row& r : edit.select(*copies, of_student(edited.学号), {})) {
                        if (!edit.modify_field(*copies, r.id, field::姓名, Value::text(edited.姓名)) ||
                            !edit.modify_field(*copies, r.id, field::性别, Value::text(sex_text(edited.性别))))
                            return ChangeStep::Fail;
                    }
            }
            LedgerEntry e;
            e.时间 = at;
            e.动作 = LedgerAction::StudentEdited;
            e.学号 = edited.学号;
            e.姓名 = edited.姓名;
            // The description of the change goes in the entry's reason; no hours or balance are
            // set.
            e.原因 = what;
            return append_ledger_entry(edit, std::move(e)) ? ChangeStep::Commit : ChangeStep::Fail;
        });
    return outcome(run, Correction::NotFound);
}

// Returns the first of the student's check-ins, in the order find_next meets them, with the
// subject at the exact moment, or on the same date when whole_day. nullopt when the file does not
// open or nothing matches.
std::optional<int64_t> find_check_in_id(double number, const std::string& subject, DateTime at, bool whole_day) {
    RecordStore store;
    if (!store.open_file(std::string(kCheckInLayout.file_name))) return std::nullopt;
    std::optional<int64_t> found;
    const Filter filter = of_student(number);
    for (; store.find_next(filter); store.skip()) {
        const DateTime t = store.read_datetime(field::打卡);
        if (store.read_text(field::学科) == subject && (whole_day ? date_part(t) == date_part(at) : t == at)) {
            found = store.record_id();
            break;
        }
    }
    // The file is closed both after a break on a match and when the search runs out.
    store.close_file();
    return found;
}

std::optional<int64_t> find_recharge_id(double number, const std::string& subject, DateTime at, double hours) {
    RecordStore store;
    if (!store.open_file(std::string(kRechargeLayout.file_name))) return std::nullopt;
    std::optional<int64_t> found;
    const Filter filter = of_student(number);
    for (; store.find_next(filter); store.skip()) {
        if (store.read_text(field::学科) == subject && store.read_datetime(field::时间) == at &&
            numbers_equal(store.read_number(field::课时), hours)) {
            found = store.record_id();
            break;
        }
    }
    store.close_file();
    return found;
}

}  // namespace qinghe
