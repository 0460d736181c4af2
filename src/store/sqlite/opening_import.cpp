/*
 * Imports an opening plan (new students, new subjects and opening hour balances) into the student,
 * subject, recharge and ledger files in a single transaction. ImportTransaction opens the student
 * file, attaches the others (the check-in file only when it opens), takes every write lock with
 * BEGIN IMMEDIATE, then reads the register under that lock and tests the plan against it. It then
 * numbers the new students and writes students, subjects and balances, each change with its ledger
 * entry, and commits. A failing step returns Failed with the reason, and the destructor rolls back
 * whatever is still open.
 */
#include "store/sqlite/opening_import.h"

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/core/desk_name.h"
#include "store/core/field_fit.h"
#include "store/core/ledger.h"
#include "store/core/file_names.h"
#include "store/core/text_forms.h"
#include "store/sqlite/before_write.h"
#include "store/sqlite/failure_reasons.h"
#include "store/sqlite/record_file.h"
#include "store/sqlite/record_header.h"
#include "store/sqlite/record_table.h"
#include "store/sqlite/schema.h"
#include "store/sqlite/stored_values.h"

namespace qinghe::sqlite {
namespace {

using Step = sql::Statement::Step;
using Result = OpeningImportDone::Result;

// One attached record file: its schema name on the connection and its fields.
struct Joined {
    const RecordLayout& layout;
    // The name ATTACH gives the file; "main" for the student file, which is opened rather than
    // attached.
    const char* schema;
    // Empty when the file did not open; for check-ins every later step then leaves the file out.
    std::string path;
    // Read under the lock; they fix the column order of every insert into the file.
    std::vector<StoredField> fields;
};

// The full path of a record file of the working directory that opens with every
// check; empty when it does not.
std::string record_file_path(const RecordLayout& layout) {
    const std::string name = complete_record_file_name(std::string(layout.file_name));
    OpenError why;
    // Opening makes the same checks as any open of a record file; the opened table is dropped at
    // once.
    if (open_record_table(name, {}, why) == nullptr) return {};
    // realpath allocates the result when given nullptr, hence the free below.
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string full = resolved;
    ::free(resolved);
    return full;
}

class ImportTransaction {
public:
    // The plan is held by reference, so it must outlive run().
    explicit ImportTransaction(const OpeningPlan& plan) : plan_(plan) {}
    ~ImportTransaction() {
        // Reached when run() returned before COMMIT, releasing every lock taken by BEGIN
        // IMMEDIATE.
        if (db_.is_open() && db_.in_transaction()) db_.execute("ROLLBACK");
    }

    OpeningImportDone run() {
        // These four files are required; the first one that does not open ends the import as
        // NoFile.
        for (Joined* f : {&students_, &subjects_, &recharges_, &ledger_}) {
            f->path = record_file_path(f->layout);
            if (f->path.empty()) return done(Result::NoFile, missing_file_message(f->layout));
        }
        // Check-ins are optional: an empty path just means its numbers are not consulted.
        checkins_.path = record_file_path(checkins_.layout);
        if (!begin()) return failed();
        if (!read_register()) return failed();
        // The plan no longer matches the register: nothing is written, and the destructor drops
        // the lock.
        if (!problem_.empty()) return done(Result::Changed, problem_);
        // Every change gets its entry in the change ledger in this same transaction; the
        // hours brought over are marked as opening balances.
        if (!number_students() || !prepare_insert(ledger_, ledger_insert_, ledger_id_) || !write_students() ||
            !write_subjects() || !write_balances())
            return failed();
        if (!db_.execute("COMMIT")) return failed();
        result_.result = Result::Imported;
        return result_;
    }

private:
    // Numbers and counts are cleared so that a result other than Imported reports nothing as
    // added.
    OpeningImportDone done(Result r, std::string problem) {
        result_.result = r;
        result_.problem = std::move(problem);
        result_.numbers.clear();
        result_.students_added = result_.balances_added = result_.subjects_added = 0;
        return result_;
    }

    // SQLite does not say which file refused; one that cannot be written is the likely one.
    OpeningImportDone failed() {
        std::string files;
        for (const Joined* f : {&students_, &subjects_, &recharges_, &ledger_})
            if (!f->path.empty() && ::access(f->path.c_str(), W_OK) != 0) files = f->path;
        if (files.empty()) files = students_.path + "、" + subjects_.path + "、" + recharges_.path;
        // Code and message are taken before the ROLLBACK below, which would replace them.
        const int code = db_.is_open() ? sqlite3_extended_errcode(db_.handle()) : SQLITE_CANTOPEN;
        const std::string message = db_.is_open() ? sqlite3_errmsg(db_.handle()) : "unable to open database file";
        if (db_.is_open() && db_.in_transaction()) db_.execute("ROLLBACK");
        return done(Result::Failed, files + "：" + sqlite_write_failure_reason(code, message));
    }

    bool attach(Joined& f) {
        sql::Statement st;
        const std::string sql = std::string("ATTACH DATABASE ?1 AS ") + f.schema;
        if (!st.prepare(db_, sql) || !st.bind_text(1, f.path) || st.step() != Step::Done) return false;
        // Each attached file gets the same connection settings as the student file.
        return configure_record_connection(db_, f.schema);
    }

    bool begin() {
        if (!db_.open(students_.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX) ||
            !configure_record_connection(db_) || !attach(subjects_) || !attach(recharges_) || !attach(ledger_))
            return false;
        // A check-in file that fails to attach is not fatal; clearing its path treats it as
        // absent.
        if (!checkins_.path.empty() && !attach(checkins_)) checkins_.path.clear();
        // Like every change the store makes: the day's backup first, if one is due.
        before_record_write();
        // The write lock of every attached file.
        if (!db_.execute("BEGIN IMMEDIATE")) return false;
        // Under the lock the files can no longer change: they are still record files.
        for (Joined* f : {&students_, &subjects_, &recharges_, &ledger_, &checkins_}) {
            if (f->path.empty()) continue;
            // Header and field list are checked again now that other processes can no longer
            // write.
            if (check_record_file_header(f->path) != HeaderCheck::RecordFile || !read_field_list(db_, f->fields, f->schema))
                return false;
        }
        return true;
    }

    // The register under the lock, and the plan tested against it.
    bool read_register() {
        sql::Statement st;
        // Read in id order, so last_ ends as the number of the last record in file order, not
        // necessarily the largest.
        if (!st.prepare(db_, "SELECT \"学号\", \"姓名\" FROM main.records ORDER BY id")) return false;
        std::unordered_map<int64_t, std::string> names;
        for (Step s; (s = st.step()) != Step::Done;) {
            if (s == Step::Error) return false;
            const int64_t n = number_to_int(st.column_double(0));
            held_.push_back(n);
            last_ = n;
            // emplace keeps the first name when a number appears twice.
            names.emplace(n, std::string(st.column_text(1)));
        }
        // Only plan students with a number are tested: an existing one must still carry the same
        // name, a new one must find its number unused. The first mismatch stops the scan; true
        // still means the read itself worked, and run checks problem_.
        for (const OpeningStudent& s : plan_.students) {
            if (!s.number) continue;
            const auto it = names.find(*s.number);
            if (s.existing && (it == names.end() || it->second != s.record.姓名))
                problem_ = "学号 " + std::to_string(*s.number) + " 的学生" + s.record.姓名 + "已不在学生名单中";
            else if (!s.existing && it != names.end())
                problem_ = "学号 " + std::to_string(*s.number) + " 已被学生" + it->second + "使用";
            if (!problem_.empty()) return true;
        }
        return true;
    }

    bool named_in(const Joined& f, sql::Statement& st, int64_t n) {
        if (f.path.empty()) return false;
        // Prepared once on first use and reused through reset for every later number.
        if (!st.is_prepared() &&
            !st.prepare(db_, std::string("SELECT 1 FROM ") + f.schema +
                                 ".records WHERE \"学号\" BETWEEN ?1 - 2e-7 AND ?1 + 2e-7 AND abs(\"学号\" - ?1) <= 1e-7 LIMIT 1"))
            return false;
        st.reset();
        st.bind_double(1, static_cast<double>(n));
        return st.step() == Step::Row;
    }

    bool number_students() {
        sql::Statement in_recharges, in_checkins;
        // The callback tells number_new_students whether a number is still named in the recharge
        // or check-in file.
        result_.numbers = number_new_students(plan_, last_, held_, [&](int64_t n) {
            return named_in(recharges_, in_recharges, n) || named_in(checkins_, in_checkins, n);
        });
        return true;
    }

    // An INSERT of whole records into the file, ids going on from its largest.
    bool prepare_insert(const Joined& f, sql::Statement& st, int64_t& next_id) {
        sql::Statement max;
        if (!max.prepare(db_, std::string("SELECT coalesce(max(id), 0) FROM ") + f.schema + ".records") ||
            max.step() != Step::Row)
            return false;
        // Ids go on after the largest present; an empty table gives 1.
        next_id = max.column_int64(0) + 1;
        // The id binds to ?1, deleted is always 0, and fields follow from ?2: three fields take ?2
        // to ?4.
        std::string columns = "id, deleted", params = "?1, 0";
        for (size_t i = 0; i < f.fields.size(); ++i) {
            columns += ", " + sql::quote_identifier(f.fields[i].name);
            params += ", ?" + std::to_string(i + 2);
        }
        return st.prepare(db_, std::string("INSERT INTO ") + f.schema + ".records(" + columns + ") VALUES(" + params + ")");
    }

    bool insert(const Joined& f, sql::Statement& st, int64_t& next_id, const std::vector<Value>& values) {
        std::vector<Value> row;
        // A record whose values do not fit the fields fails the whole import.
        if (!fit_record(values, f.fields, row)) return false;
        st.reset();
        if (!st.bind_int64(1, next_id++)) return false;
        for (size_t i = 0; i < row.size(); ++i)
            if (!bind_value(st, static_cast<int>(i) + 2, row[i])) return false;
        return st.step() == Step::Done;
    }

    bool write_students() {
        sql::Statement st;
        int64_t id = 0;
        if (!prepare_insert(students_, st, id)) return false;
        for (size_t i = 0; i < plan_.students.size(); ++i) {
            if (plan_.students[i].existing) continue;
            StudentRecord r = plan_.students[i].record;
            // numbers is indexed like plan_.students, so entry i is the number given to student i.
            r.学号 = result_.numbers[i];
            if (!insert(students_, st, id, r.values())) return false;
            // The ledger entry is written in the same transaction, so it lands only together with
            // the record.
            if (!write_entry({plan_.at, desk_name(), LedgerAction::StudentAdded, static_cast<double>(r.学号), r.姓名}))
                return false;
            ++result_.students_added;
        }
        return true;
    }

    bool write_subjects() {
        // With no new subjects, the subject file is neither read nor written.
        if (plan_.new_subjects.empty()) return true;
        std::unordered_set<std::string> present;
        sql::Statement read;
        if (!read.prepare(db_, "SELECT \"学科\" FROM subjects.records")) return false;
        for (Step s; (s = read.step()) != Step::Done;) {
            if (s == Step::Error) return false;
            present.emplace(read.column_text(0));
        }
        sql::Statement st;
        int64_t id = 0;
        if (!prepare_insert(subjects_, st, id)) return false;
        for (const std::string& name : plan_.new_subjects) {
            // The set also drops a name repeated within the plan, so each subject is added once.
            if (!present.insert(name).second) continue;  // another desk added it meanwhile
            if (!insert(subjects_, st, id, SubjectRecord{name}.values())) return false;
            LedgerEntry added{plan_.at, desk_name(), LedgerAction::SubjectAdded};
            added.学科 = name;
            if (!write_entry(added)) return false;
            ++result_.subjects_added;
        }
        return true;
    }

    bool write_balances() {
        sql::Statement st;
        int64_t id = 0;
        if (!prepare_insert(recharges_, st, id)) return false;
        for (const OpeningBalance& b : plan_.balances) {
            const OpeningStudent& s = plan_.students[b.student];
            const RechargeRecord r{static_cast<double>(result_.numbers[b.student]), s.record.姓名,
                                   sex_text(s.record.性别), plan_.at, b.subject, static_cast<double>(b.hours), 0};
            // Taken before insert advances id, so it is the id this recharge receives.
            const int64_t recharge_id = id;
            if (!insert(recharges_, st, id, r.values())) return false;
            LedgerEntry opening{plan_.at, desk_name(), LedgerAction::OpeningBalance, r.学号, r.姓名, r.学科,
                                static_cast<double>(b.hours)};
            // Read after the insert, so the new hours count: 10 hours with 4 used, plus 5 new,
            // gives 11.
            if (!balance_of(r.学号, r.学科, opening.余额)) return false;
            opening.充值记录 = recharge_id;
            opening.原因 = "导入";
            if (!write_entry(opening)) return false;
            ++result_.balances_added;
        }
        return true;
    }

    // The student's balance in the subject as the records now stand, the new one counted.
    bool balance_of(double number, const std::string& subject, double& balance) {
        if (!balance_.is_prepared() &&
            !balance_.prepare(db_, "SELECT coalesce(sum(coalesce(\"课时\", 0) - coalesce(\"已用\", 0)), 0) FROM "
                                   "recharges.records WHERE \"学号\" BETWEEN ?1 - 2e-7 AND ?1 + 2e-7 AND "
                                   "abs(\"学号\" - ?1) <= 1e-7 AND \"学科\" = ?2"))
            return false;
        balance_.reset();
        if (!balance_.bind_double(1, number) || !balance_.bind_text(2, subject) || balance_.step() != Step::Row)
            return false;
        balance = balance_.column_double(0);
        return true;
    }

    // Needs ledger_insert_ prepared first, which run does before any write.
    bool write_entry(const LedgerEntry& entry) { return insert(ledger_, ledger_insert_, ledger_id_, entry.values()); }

    const OpeningPlan& plan_;
    sql::Database db_;
    // These schema names must match the ones written literally in the SQL above, such as
    // subjects.records and recharges.records.
    Joined students_{kStudentLayout, "main", {}, {}};
    Joined subjects_{kSubjectLayout, "subjects", {}, {}};
    Joined recharges_{kRechargeLayout, "recharges", {}, {}};
    Joined checkins_{kCheckInLayout, "checkins", {}, {}};
    Joined ledger_{kLedgerLayout, "ledger", {}, {}};
    sql::Statement ledger_insert_;
    int64_t ledger_id_ = 0;
    sql::Statement balance_;
    std::vector<int64_t> held_;
    // Stays empty when the register has no records.
    std::optional<int64_t> last_;
    std::string problem_;
    OpeningImportDone result_;
};

}  // namespace

// The temporary outlives run(), so its destructor rolls back anything left uncommitted once the
// result is returned.
OpeningImportDone import_opening_plan(const OpeningPlan& plan) { return ImportTransaction(plan).run(); }

}  // namespace qinghe::sqlite
