/*
 * Writes an opening plan's new students, subjects and opening recharges, each with its ledger
 * entry, on the server in one transaction. server_import_opening_plan borrows a connection and
 * runs ServerImport::run. In one round trip, run begins, locks the four tables, and reads the
 * student register and each table's largest id. It then checks the plan against the register,
 * numbers the new students, reads balances already held, and buffers each table's rows in a
 * TableCopy whose ids follow that largest id. The four buffers go in by COPY before the commit.
 * Any failure goes through done, which rolls back, so either every record is written or none is.
 */
#include "store/pg/opening_import.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <map>
#include <string>

#include "store/core/desk_name.h"
#include "store/core/field_fit.h"
#include "store/core/ledger.h"
#include "store/core/text_forms.h"
#include "store/pg/connection.h"
#include "store/pg/connection_file.h"
#include "store/pg/record_table.h"
#include "store/pg/schema.h"

namespace qinghe {
namespace {

using Result = OpeningImportDone::Result;

// The file name must end in ".edb": "学科.edb" gives "学科".
std::string table_of(const RecordLayout& layout) {
    const std::string name(layout.file_name);
    return name.substr(0, name.size() - 4);  // without ".edb"
}

// Whole records copied into one table, ids going on from its largest.
class TableCopy {
public:
    // Holds a reference to the connection, so it must not outlive it; start must run before add.
    TableCopy(pg::Connection& conn, const RecordLayout& layout) : conn_(conn), table_(table_of(layout)) {}

    // `last_id`: the table's largest id, read under the lock.
    bool start(int64_t last_id) {
        // The field list as this connection read it before (a school's tables do not
        // change while it runs), else from the server.
        if (const auto known = conn_.field_lists.find(table_); known != conn_.field_lists.end()) {
            fields_ = known->second;
        } else {
            if (!pg::read_table_fields(conn_, table_, fields_)) return false;
            conn_.field_lists.emplace(table_, fields_);
        }
        // A largest id of 40 makes the first copied row 41; the ids are given on this side,
        // relying on the table locks run holds.
        next_id_ = last_id + 1;
        return true;
    }
    // Each row becomes one COPY text line: the id, "f" for deleted, then every field, separated by
    // tabs.
    bool add(const std::vector<Value>& values) {
        std::vector<Value> row;
        // A record that does not fit returns false before next_id_ moves, so no id is used up.
        if (!fit_record(values, fields_, row)) return false;
        lines_ += std::to_string(next_id_++);
        lines_ += "\tf";
        for (const Value& v : row) {
            lines_ += '\t';
            pg::append_copy_field(lines_, pg::param_of(v));
        }
        lines_ += '\n';
        return true;
    }
    // The id the next add will give; read before the add to link a ledger entry to its recharge.
    int64_t next_id() const { return next_id_; }
    bool finish(std::string& problem) {
        // With no rows added, no COPY is started.
        if (lines_.empty()) return true;
        std::string cols = "id, deleted";
        for (const StoredField& f : fields_) cols += ", " + pg::quote_identifier(f.name);
        PGconn* raw = conn_.raw();
        // The column list follows the same order as the lines add wrote.
        const pg::Result start(PQexec(raw, ("COPY " + pg::table_identifier(table_) + "(" + cols + ") FROM STDIN").c_str()));
        if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN) {
            problem = conn_.server_name() + "：" + PQerrorMessage(raw);
            return false;
        }
        const bool sent = PQputCopyData(raw, lines_.data(), static_cast<int>(lines_.size())) == 1;
        // Data that failed to send ends the COPY with an error so the server drops it; problem is
        // left for failed() to fill from the connection.
        if (PQputCopyEnd(raw, sent ? nullptr : "导入中止") != 1) return false;
        const pg::Result end(PQgetResult(raw));
        const bool copied = end && PQresultStatus(end.get()) == PGRES_COMMAND_OK;
        while (PGresult* more = PQgetResult(raw)) PQclear(more);
        if (!copied) problem = conn_.server_name() + "：" + PQerrorMessage(raw);
        return sent && copied;
    }

private:
    pg::Connection& conn_;
    std::string table_;
    std::vector<StoredField> fields_;
    int64_t next_id_ = 1;
    std::string lines_;
};

class ServerImport {
public:
    ServerImport(pg::Connection& conn, const OpeningPlan& plan) : conn_(conn), plan_(plan) {}

    OpeningImportDone run() {
        const std::string students = pg::table_identifier("学生");
        const std::string subjects = pg::table_identifier("学科");
        const std::string recharges = pg::table_identifier("充值");
        const std::string ledger = pg::table_identifier("变更记录");
        // A new student's number and the ids of the new records are taken under these
        // locks, as a desk's add takes them: no other desk can take one meanwhile.
        // One round trip: the locks, the register, and the ids the new records follow.
        const std::vector<pg::Result> first = conn_.exec_together({
            {"BEGIN", {}},
            {"LOCK TABLE " + students + ", " + subjects + ", " + recharges + ", " + ledger +
                 " IN SHARE ROW EXCLUSIVE MODE",
             {}},
            {"SELECT coalesce(\"学号\", 0), \"姓名\" FROM " + students + " ORDER BY id", {}},
            {"SELECT (SELECT coalesce(max(id), 0) FROM " + students + "), (SELECT coalesce(max(id), 0) FROM " +
                 subjects + "), (SELECT coalesce(max(id), 0) FROM " + recharges + "), (SELECT coalesce(max(id), 0) FROM " +
                 ledger + ")",
             {}},
        });
        // An empty result means a statement of the batch failed; first[2] is the register and
        // first[3] the largest ids.
        if (first.empty()) return failed();
        std::string changed;
        read_register(first[2].get(), changed);
        // Returning through done rolls back, so a changed register writes nothing.
        if (!changed.empty()) return done(Result::Changed, changed);
        if (!number_students()) return failed();
        TableCopy new_students(conn_, kStudentLayout), new_subjects(conn_, kSubjectLayout),
            new_balances(conn_, kRechargeLayout), entries(conn_, kLedgerLayout);
        // Columns 0 to 3 follow the SELECT's order: students, subjects, recharges, ledger.
        const auto last_id = [&](int column) { return std::strtoll(PQgetvalue(first[3].get(), 0, column), nullptr, 10); };
        if (!new_students.start(last_id(0)) || !new_subjects.start(last_id(1)) || !new_balances.start(last_id(2)) ||
            !entries.start(last_id(3)))
            return failed();
        // Every change gets its entry in the change ledger in this same transaction; the
        // hours brought over are marked as opening balances.
        std::map<std::pair<int64_t, std::string>, double> balances;
        if (!read_balances(balances)) return failed();
        for (size_t i = 0; i < plan_.students.size(); ++i) {
            if (plan_.students[i].existing) continue;
            StudentRecord r = plan_.students[i].record;
            // result_.numbers is indexed like plan_.students.
            r.学号 = result_.numbers[i];
            if (!new_students.add(r.values())) return failed();
            if (!entries.add(LedgerEntry{plan_.at, desk_name(), LedgerAction::StudentAdded,
                                         static_cast<double>(r.学号), r.姓名}
                                 .values()))
                return failed();
            ++result_.students_added;
        }
        std::unordered_set<std::string> present;
        if (!plan_.new_subjects.empty()) {
            const pg::Result rows = conn_.exec("SELECT \"学科\" FROM " + subjects);
            if (!rows) return failed();
            for (int r = 0; r < PQntuples(rows.get()); ++r) present.emplace(PQgetvalue(rows.get(), r, 0));
        }
        for (const std::string& name : plan_.new_subjects) {
            // insert also skips a name that appears twice in the plan.
            if (!present.insert(name).second) continue;  // another desk added it meanwhile
            if (!new_subjects.add(SubjectRecord{name}.values())) return failed();
            LedgerEntry added{plan_.at, desk_name(), LedgerAction::SubjectAdded};
            added.学科 = name;
            if (!entries.add(added.values())) return failed();
            ++result_.subjects_added;
        }
        for (const OpeningBalance& b : plan_.balances) {
            const OpeningStudent& s = plan_.students[b.student];
            const RechargeRecord r{static_cast<double>(result_.numbers[b.student]), s.record.姓名,
                                   sex_text(s.record.性别), plan_.at, b.subject, static_cast<double>(b.hours), 0};
            // Taken before add, which advances it.
            const int64_t recharge_id = new_balances.next_id();
            if (!new_balances.add(r.values())) return failed();
            // The running balance starts from what read_balances found: 5 hours held plus an
            // opening 10 logs a balance of 15, and a second opening balance for the same pair
            // builds on that.
            double& balance = balances[{result_.numbers[b.student], b.subject}];
            balance += static_cast<double>(b.hours);
            LedgerEntry opening{plan_.at, desk_name(), LedgerAction::OpeningBalance, r.学号, r.姓名, r.学科,
                                static_cast<double>(b.hours), balance, recharge_id};
            opening.原因 = "导入";
            if (!entries.add(opening.values())) return failed();
            ++result_.balances_added;
        }
        std::string problem;
        // The buffers are sent in this order, and the first failure stops the rest.
        if (!new_students.finish(problem) || !new_subjects.finish(problem) || !new_balances.finish(problem) ||
            !entries.finish(problem))
            return failed(problem);
        if (!conn_.run("COMMIT")) return failed();
        result_.result = Result::Imported;
        return result_;
    }

private:
    OpeningImportDone done(Result r, std::string problem) {
        // Every result made here drops the counts gathered so far.
        if (conn_.in_transaction()) conn_.run("ROLLBACK");
        OpeningImportDone d;
        d.result = r;
        d.problem = std::move(problem);
        return d;
    }
    OpeningImportDone failed(std::string problem = {}) {
        // Without a text of its own, the connection's last problem is reported.
        return done(Result::Failed, problem.empty() ? conn_.problem() : std::move(problem));
    }

    // The balances the students of the plan have already, per whole number and subject.
    bool read_balances(std::map<std::pair<int64_t, std::string>, double>& out) {
        // Builds an array literal such as "{3,7}" from the numbers of the plan's existing
        // students.
        std::string numbers = "{";
        for (size_t i = 0; i < plan_.students.size(); ++i)
            if (plan_.students[i].existing) numbers += (numbers.size() > 1 ? "," : "") + std::to_string(result_.numbers[i]);
        numbers += "}";
        // No existing students means no query and no balances.
        if (numbers == "{}") return true;
        const pg::Result rows = conn_.exec(
            "SELECT round(\"学号\")::bigint, \"学科\", sum(coalesce(\"课时\", 0) - coalesce(\"已用\", 0)) FROM " +
                pg::table_identifier("充值") +
                " WHERE round(\"学号\")::bigint = ANY($1::bigint[]) AND abs(\"学号\" - round(\"学号\")) <= 1e-7 "
                "GROUP BY 1, 2",
            {numbers});
        if (!rows) return false;
        for (int r = 0; r < PQntuples(rows.get()); ++r)
            out[{std::strtoll(PQgetvalue(rows.get(), r, 0), nullptr, 10), PQgetvalue(rows.get(), r, 1)}] =
                std::strtod(PQgetvalue(rows.get(), r, 2), nullptr);
        return true;
    }

    void read_register(const PGresult* rows, std::string& changed) {
        std::unordered_map<int64_t, std::string> names;
        for (int r = 0; r < PQntuples(rows); ++r) {
            const int64_t n = std::strtoll(PQgetvalue(rows, r, 0), nullptr, 10);
            // held_ keeps every register number in id order, and last_ ends as the number of the
            // row with the largest id, not the largest number.
            held_.push_back(n);
            last_ = n;
            // emplace keeps the first name when a number appears twice.
            names.emplace(n, PQgetvalue(rows, r, 1));
        }
        for (const OpeningStudent& s : plan_.students) {
            if (!s.number) continue;
            const auto it = names.find(*s.number);
            // An existing student must still be on the register under the same name; a new
            // student's chosen number must still be free. The first mismatch ends the check.
            if (s.existing && (it == names.end() || it->second != s.record.姓名))
                changed = "学号 " + std::to_string(*s.number) + " 的学生" + s.record.姓名 + "已不在学生名单中";
            else if (!s.existing && it != names.end())
                changed = "学号 " + std::to_string(*s.number) + " 已被学生" + it->second + "使用";
            if (!changed.empty()) return;
        }
    }

    // The numbers recharges and check-ins name from the lowest a new student could
    // get on: one read each, through the index on 学号, instead of one per student.
    bool number_students() {
        // Starts one past last_, or at kFirstStudentNumber when the register is empty, then drops
        // to one past any number a new student brings: last 120 and a new 87 give 88.
        int64_t from = last_ ? *last_ + 1 : kFirstStudentNumber;
        for (const OpeningStudent& s : plan_.students)
            if (!s.existing && s.number) from = std::min<int64_t>(from, int64_t{*s.number} + 1);
        std::vector<std::pair<std::string, std::vector<pg::Param>>> reads;
        for (const char* table : {"充值", "打卡"})
            reads.push_back({"SELECT DISTINCT round(\"学号\")::bigint FROM " + pg::table_identifier(table) +
                                 " WHERE \"学号\" >= $1::float8 - 2e-7 AND \"学号\" < 9e18 AND abs(\"学号\" - round(\"学号\")) <= 1e-7",
                             {std::to_string(from)}});
        const std::vector<pg::Result> rows = conn_.exec_together(reads);
        if (rows.empty()) return false;
        std::unordered_set<int64_t> named;
        for (const pg::Result& r : rows)
            for (int i = 0; i < PQntuples(r.get()); ++i) named.insert(std::strtoll(PQgetvalue(r.get(), i, 0), nullptr, 10));
        // Numbers already named in 充值 or 打卡 count as taken when new students are numbered.
        result_.numbers = number_new_students(plan_, last_, held_, [&](int64_t n) { return named.contains(n); });
        return true;
    }

    pg::Connection& conn_;
    const OpeningPlan& plan_;
    std::vector<int64_t> held_;
    std::optional<int64_t> last_;
    OpeningImportDone result_;
};

}  // namespace

OpeningImportDone server_import_opening_plan(const std::string& folder, const OpeningPlan& plan) {
    OpeningImportDone d;
    std::string conninfo;
    if (!read_connection_file(folder, conninfo, d.problem)) {
        // A missing connection file and an unreachable server both report NoFile.
        d.result = Result::NoFile;
        return d;
    }
    pg::Borrowed conn = pg::borrow_connection(conninfo);
    if (!conn->ready()) {
        d.result = Result::NoFile;
        d.problem = conn->problem();
        return d;
    }
    return ServerImport(*conn, plan).run();
}

}  // namespace qinghe
