/*
 * Each public function runs one joint edit over its own record file and the ledger, making its
 * change and appending the matching ledger entry so that both commit or neither does. The lambdas
 * return Refuse when there is nothing to change and Fail on any failed read or write. noted then
 * hands the problem text to RecordStore for the windows. entry and write keep the entry's time,
 * its action and the Commit-or-Fail choice in one place.
 */
#include "store/ledger_changes.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "store/backend_choice.h"
#include "store/core/ledger.h"
#include "store/core/record_errors.h"
#include "store/ledger_entries.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

// Tells the windows' boxes why, as a RecordStore change would.
JointResult noted(JointResult result) {
    // Every result other than Failed passes an empty text.
    RecordStore::note_write_problem(result.run == JointRun::Failed ? result.problem : std::string());
    return result;
}

LedgerEntry entry(LedgerAction action, DateTime at) {
    LedgerEntry e;
    e.时间 = at;
    e.动作 = action;
    return e;
}

ChangeStep write(JointEdit& edit, LedgerEntry e) {
    return append_ledger_entry(edit, std::move(e)) ? ChangeStep::Commit : ChangeStep::Fail;
}

}  // namespace

JointResult book_recharge(const RechargeRecord& record, const std::string& reason) {
    return noted(run_joint_edit({&kRechargeLayout, &kLedgerLayout}, [&](JointEdit& edit) {
        if (!edit.hold_student_subject(record.学号, record.学科)) return ChangeStep::Fail;
        const std::optional<int64_t> id = edit.append(kRechargeLayout, record.values());
        if (!id) return ChangeStep::Fail;
        // Hours taken back with a reason are a correction, not a sale.
        const bool taken_back = record.课时 < 0 && !reason.empty();
        // Example: 课时 -2 with reason "录错" is entered as CorrectRecharge; -2 with no reason, or +5
        // with a reason, stays Recharge.
        LedgerEntry e = entry(taken_back ? LedgerAction::CorrectRecharge : LedgerAction::Recharge, record.时间);
        e.学号 = record.学号;
        e.姓名 = record.姓名;
        e.学科 = record.学科;
        // The entry carries what is left on the record: 课时 10 with 已用 3 enters 7.
        e.课时 = record.课时 - record.已用;
        // Read after the append within the same edit, so it is the balance this change leaves.
        e.余额 = subject_balance(edit, record.学号, record.学科);
        e.充值记录 = *id;
        e.原因 = reason;
        return write(edit, std::move(e));
    }));
}

JointResult append_student(const StudentRecord& student, DateTime at) {
    return noted(run_joint_edit({&kStudentLayout, &kLedgerLayout}, [&](JointEdit& edit) {
        if (!edit.append(kStudentLayout, student.values())) return ChangeStep::Fail;
        LedgerEntry e = entry(LedgerAction::StudentAdded, at);
        e.学号 = student.学号;
        e.姓名 = student.姓名;
        return write(edit, std::move(e));
    }));
}

JointResult remove_student(int32_t number, DateTime at) {
    return noted(run_joint_edit({&kStudentLayout, &kLedgerLayout}, [&](JointEdit& edit) {
        // Only 姓名 is fetched, and it is taken before the remove, because the ledger entry needs
        // the name of the record that is about to go.
        const auto rows =
            edit.select(kStudentLayout, {Condition::number_equals(std::string(field::学号), number)}, {field::姓名});
        if (rows.empty()) return ChangeStep::Refuse;
        // A 姓名 that is not text goes to fatal_kind_mismatch instead of being written to the
        // ledger.
        if (rows.front().values[0].kind() != Kind::Text) fatal_kind_mismatch();
        if (!edit.remove(kStudentLayout, rows.front().id)) return ChangeStep::Fail;
        LedgerEntry e = entry(LedgerAction::StudentDeleted, at);
        e.学号 = number;
        e.姓名 = rows.front().values[0].as_text();
        return write(edit, std::move(e));
    }));
}

JointResult append_subject(const std::string& name, DateTime at) {
    return noted(run_joint_edit({&kSubjectLayout, &kLedgerLayout}, [&](JointEdit& edit) {
        // A name already present refuses the add, so an exact duplicate is never appended here.
        if (!edit.select(kSubjectLayout, {Condition::text_equals(std::string(field::学科), name)}, {}).empty())
            return ChangeStep::Refuse;
        if (!edit.append(kSubjectLayout, SubjectRecord{name}.values())) return ChangeStep::Fail;
        LedgerEntry e = entry(LedgerAction::SubjectAdded, at);
        e.学科 = name;
        return write(edit, std::move(e));
    }));
}

JointResult remove_subjects(const std::vector<std::string>& names, DateTime at) {
    return noted(run_joint_edit({&kSubjectLayout, &kLedgerLayout}, [&](JointEdit& edit) {
        int removed = 0;
        for (const std::string& name : names) {
            const auto rows = edit.select(kSubjectLayout, {Condition::text_equals(std::string(field::学科), name)}, {});
            // A name without a record is skipped, not failed; for each name only its first
            // matching record is removed, with one ledger entry each.
            if (rows.empty()) continue;
            if (!edit.remove(kSubjectLayout, rows.front().id)) return ChangeStep::Fail;
            LedgerEntry e = entry(LedgerAction::SubjectDeleted, at);
            e.学科 = name;
            if (!append_ledger_entry(edit, std::move(e))) return ChangeStep::Fail;
            ++removed;
        }
        // Example: names {数学, 英语} where only 数学 exists commits one removal; if neither exists, the
        // run is Refused and nothing is written.
        return removed > 0 ? ChangeStep::Commit : ChangeStep::Refuse;
    }));
}

JointResult reset_business_data(DateTime at) {
    std::vector<const RecordLayout*> files;
    for (const RecordLayout* layout : {&kCheckInLayout, &kRechargeLayout, &kSubjectLayout, &kStudentLayout}) {
        // Only a file that is not there at all is passed over; on a server every
        // table of the school is there.
        std::error_code error;
        // A file whose existence check itself fails (error set) is still put in the list, and only
        // on the record-file store are any files left out at all.
        if (backend_for_folder(".") == Backend::RecordFiles &&
            !std::filesystem::exists(std::string(layout->file_name), error) && !error)
            continue;
        files.push_back(layout);
    }
    // The ledger goes last, and the clearing loop stops one short of the end, so the ledger is
    // never cleared.
    files.push_back(&kLedgerLayout);
    return noted(run_joint_edit(files, [&](JointEdit& edit) {
        for (size_t i = 0; i + 1 < files.size(); ++i)
            if (!edit.clear(*files[i])) return ChangeStep::Fail;
        return write(edit, entry(LedgerAction::FactoryReset, at));
    }));
}

}  // namespace qinghe
