/*
 * Turns a planned School into the rows of five record files, either one record at a time through
 * RecordStore or in one SQLite transaction per file. contents_of pairs each file's layout with a
 * source that walks the school in file order and passes each record's values to an emit callback.
 * Both writers consume the same sources, and a source stops at the first emit that returns false.
 * The ledger is not held in School but rebuilt from its recharges and check-ins each time its
 * source runs.
 */
#include "sample_data/school_writer.h"

#include <algorithm>
#include <functional>
#include <map>

#include "sample_data/data_folder_setup.h"
#include "store/core/layouts.h"
#include "store/core/ledger.h"
#include "store/record_store.h"
#include "store/core/records.h"
#include "store/sqlite/connection.h"
#include "store/sqlite/stored_values.h"

namespace qinghe::sample {
namespace {

// Calls `emit` with the values of each record of the file, in file order.
using RecordSource = std::function<bool(const std::function<bool(const std::vector<Value>&)>& emit)>;

// The source lambdas capture the school by reference, so a FileContents is only usable while that
// school lives.
struct FileContents {
    const RecordLayout& layout;
    RecordSource records;
};

// The ledger a school kept from its first day: each recharge and each check-in in
// the order of time, with the balance of the student's subject after it. A check-in
// names no recharge record: the sample does not say which one paid it.
std::vector<LedgerEntry> ledger_of(const School& school) {
    // Exactly one of recharge and check_in is nonzero: the 1-based position of the event in its
    // own vector.
    struct Event {
        DateTime time;
        int student, subject;
        double change;
        int64_t recharge, check_in;
    };
    std::vector<Event> events;
    events.reserve(school.recharges.size() + school.check_ins.size());
    for (size_t i = 0; i < school.recharges.size(); ++i) {
        const Recharge& r = school.recharges[i];
        events.push_back({r.time, r.student, r.subject, double(r.hours), int64_t(i + 1), 0});
    }
    for (size_t i = 0; i < school.check_ins.size(); ++i) {
        const CheckIn& c = school.check_ins[i];
        // Each check-in uses up one hour.
        events.push_back({c.time, c.student, c.subject, -1, 0, int64_t(i + 1)});
    }
    // Recharges were pushed first, so the stable sort puts them ahead of check-ins at the same
    // time and keeps file order within each kind. A recharge of 10 hours and a check-in both at
    // 10:00 therefore give balances 10 then 9, never -1 then 9.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
    std::map<std::pair<int, int>, double> balance;
    std::vector<LedgerEntry> entries;
    entries.reserve(events.size());
    for (const Event& e : events) {
        const Student& s = school.students[static_cast<size_t>(e.student)];
        LedgerEntry entry;
        entry.时间 = e.time;
        entry.桌台 = "前台";
        entry.动作 = e.recharge != 0 ? LedgerAction::Recharge : LedgerAction::CheckIn;
        entry.学号 = s.number;
        entry.姓名 = s.name;
        entry.学科 = school.subjects[static_cast<size_t>(e.subject)];
        entry.课时 = e.change;
        // The balance of a student and subject starts at zero on first use; a recharge of 20 hours
        // followed by two check-ins gives 20, 19, 18.
        entry.余额 = balance[{e.student, e.subject}] += e.change;
        entry.充值记录 = e.recharge;
        entry.打卡记录 = e.check_in;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Files come in the order subjects, students, recharges, check-ins, ledger; the recharge and
// check-in sources look up students and subjects by index.
std::vector<FileContents> contents_of(const School& school) {
    return {
        {kSubjectLayout,
         [&](const auto& emit) {
             for (int i = 0; i < static_cast<int>(school.subjects.size()); ++i)
                 if (!emit(subject_values(school, i))) return false;
             return true;
         }},
        {kStudentLayout,
         [&](const auto& emit) {
             for (const Student& s : school.students)
                 if (!emit(student_values(s))) return false;
             return true;
         }},
        {kRechargeLayout,
         [&](const auto& emit) {
             for (const Recharge& r : school.recharges)
                 if (!emit(recharge_values(school, r))) return false;
             return true;
         }},
        {kCheckInLayout,
         [&](const auto& emit) {
             for (const CheckIn& c : school.check_ins)
                 if (!emit(check_in_values(school, c))) return false;
             return true;
         }},
        {kLedgerLayout,
         [&](const auto& emit) {
             // The whole ledger is built in memory before the first row is emitted.
             for (const LedgerEntry& e : ledger_of(school))
                 if (!emit(e.values())) return false;
             return true;
         }},
    };
}

bool insert_all(const std::filesystem::path& path, const FileContents& file) {
    sql::Database db;
    // Without SQLITE_OPEN_CREATE the file must already exist; a missing file fails here.
    if (!db.open(path.string(), SQLITE_OPEN_READWRITE)) return false;
    // A big page cache keeps the indexes in memory while a million rows go in.
    if (!db.execute("PRAGMA cache_size=-262144; PRAGMA synchronous=EXTRA; BEGIN IMMEDIATE")) return false;
    // Columns and placeholders follow the layout's field order, so each values vector must list
    // its values in that same order.
    std::string columns, parameters;
    for (const FieldDef& field : file.layout.fields) {
        columns += (columns.empty() ? "" : ", ") + sql::quote_identifier(field.name);
        parameters += parameters.empty() ? "?" : ", ?";
    }
    sql::Statement insert;
    if (!insert.prepare(db, "INSERT INTO records (" + columns + ") VALUES (" + parameters + ")")) return false;
    const bool inserted = file.records([&](const std::vector<Value>& values) {
        for (std::size_t i = 0; i < file.layout.fields.size(); ++i) {
            const Kind kind = file.layout.fields[i].kind;
            const Value& v = values[i];
            // Parameters are numbered from 1; a value of another kind is converted to the field's
            // kind before binding.
            if (!bind_value(insert, static_cast<int>(i) + 1, v.kind() == kind ? v : v.converted_to(kind)))
                return false;
        }
        // Resetting after each step lets the one prepared statement take the next record; a failed
        // step makes emit return false and ends the source.
        const bool done = insert.step() == sql::Statement::Step::Done;
        insert.reset();
        return done;
    });
    // The statement is released on success and failure alike, before the commit is tried.
    insert.finalize();
    // Without the commit the transaction is rolled back when the connection closes.
    return inserted && db.execute("COMMIT");
}

}  // namespace

std::vector<Value> subject_values(const School& school, int subject) {
    return SubjectRecord{school.subjects[static_cast<std::size_t>(subject)]}.values();
}

std::vector<Value> student_values(const Student& s) {
    return StudentRecord{s.number, s.name, s.male, s.school, s.phone, s.remark}.values();
}

std::vector<Value> recharge_values(const School& school, const Recharge& r) {
    const Student& s = school.students[static_cast<std::size_t>(r.student)];
    // The recharge record holds the student's number as a double and the sex as display text.
    return RechargeRecord{double(s.number), s.name, sex_text(s.male), r.time,
                          school.subjects[static_cast<std::size_t>(r.subject)], double(r.hours), double(r.used)}
        .values();
}

std::vector<Value> check_in_values(const School& school, const CheckIn& c) {
    const Student& s = school.students[static_cast<std::size_t>(c.student)];
    return CheckInRecord{double(s.number), s.name, sex_text(s.male),
                         school.subjects[static_cast<std::size_t>(c.subject)], c.time}
        .values();
}

bool write_school_with_store(const std::filesystem::path& folder, const School& school, std::string& error) {
    for (const FileContents& file : contents_of(school)) {
        const auto path = record_file_path(folder, file.layout);
        RecordStore store;
        // Files already written stay written if a later one cannot be opened.
        if (!store.open_file(path.string())) {
            error = "无法打开 " + path.string();
            return false;
        }
        const bool written = file.records([&](const std::vector<Value>& values) { return store.add_record(values); });
        // The file is closed before the result is checked, so a failed write still closes it.
        store.close_file();
        if (!written) {
            error = "无法写入 " + path.string();
            return false;
        }
    }
    return true;
}

bool write_school_in_bulk(const std::filesystem::path& folder, const School& school, std::string& error) {
    for (const FileContents& file : contents_of(school)) {
        const auto path = record_file_path(folder, file.layout);
        // Each file gets its own connection and transaction, so a failure leaves earlier files
        // committed.
        if (!insert_all(path, file)) {
            error = "无法写入 " + path.string();
            return false;
        }
    }
    return true;
}

}  // namespace qinghe::sample
