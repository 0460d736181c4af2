#include "store/pg/desk_transactions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "store/pg/connection_file.h"
#include "store/pg/connection.h"
#include "store/pg/record_table.h"
#include "store/pg/schema.h"
#include "store/core/desk_name.h"
#include "store/core/ledger.h"
#include "store/core/paying_recharge.h"
#include "store/core/stored_text.h"
#include "store/core/text_forms.h"

namespace qinghe {
namespace {

// A transaction that meets another one in a deadlock, or a serialization failure,
// is tried again from the start; so is a check-in whose new id another desk's
// check-in of another student took at the same moment.
constexpr int kAttempts = 5;

// A lock held past the lock timeout (another program holding the table, a VACUUM
// FULL) is waited for once more; after that the desk is told the server is busy
// rather than kept waiting.
constexpr int kLockWaits = 2;

bool retryable(const pg::Connection& c, int& lock_waits) {
    if (c.sqlstate() == "55P03") return ++lock_waits < kLockWaits;
    return c.sqlstate() == "40P01" || c.sqlstate() == "40001";
}
bool id_taken(const pg::Connection& c) { return c.sqlstate() == "23505"; }

// Ends the transaction; false (rolled back) when it did not commit.
bool finish(pg::Connection& c, bool ok) {
    if (ok && c.run("COMMIT")) return true;
    if (c.in_transaction()) c.run("ROLLBACK");
    return false;
}

// |学号 - x| <= 1e-7, as the window's record-by-record test; the BETWEEN lets the
// index on 学号 find the rows.
std::string number_match(const std::string& col, int param) {
    const std::string c = pg::quote_identifier(col);
    const std::string p = "$" + std::to_string(param) + "::float8";
    return "(" + c + " BETWEEN " + p + " - 2e-7 AND " + p + " + 2e-7 AND abs(" + c + " - " + p + ") <= 1e-7)";
}

enum class Step { Done, Duplicate, Failed };

// Two round trips: the locks and the duplicate test, then the two changes and the
// commit. The statements are prepared once per connection and planned once: planning
// them anew was most of the server's work.
Step check_in_once(pg::Connection& c, const CheckInValues& v, bool& charged, DateTime& found) {
    const std::string checkins = pg::table_identifier("打卡");
    const std::string recharges = pg::table_identifier("充值");
    const std::string number = pg::param_of(Value::number(v.student_number)).value();
    const DateTime day = date_part(v.time);
    const CivilTime d = to_civil(day);
    // Check-ins of the same student and subject wait for each other from here to the
    // commit, so the duplicate test sees every check-in another desk committed. The
    // lock is on the student and subject alone: desks checking in other students
    // never wait for this one, and neither does a VACUUM or a reader of the table.
    std::vector<pg::Result> first = c.exec_together({
        {"BEGIN", {}},
        // The statements below narrow to one student, one day or one row whatever
        // their values: their first plan serves every check-in.
        {"SET LOCAL plan_cache_mode = force_generic_plan", {}},
        {"SELECT pg_advisory_xact_lock(hashtext($2::text), "
         "least(greatest(round($1::float8), -2147483648), 2147483647)::int)",
         {number, v.subject}},
        {"SELECT \"打卡\" FROM " + checkins + " WHERE " + number_match("学号", 1) + " AND \"学科\" = $2 AND \"打卡\" " +
             "BETWEEN $3::timestamp AND $4::timestamp LIMIT 1",
         {number, v.subject, stored_datetime_text(day),
          stored_datetime_text(make_datetime(d.year, d.month, d.day, 23, 59, 59))}},
    }, /*prepared=*/true);
    if (first.empty()) return finish(c, false), Step::Failed;
    if (PQntuples(first.back().get()) > 0) {
        if (!parse_stored_datetime(PQgetvalue(first.back().get(), 0, 0), found)) found = v.time;
        finish(c, false);
        return Step::Duplicate;
    }
    // The hour goes to the record that pays (paying_recharge.h); the row is locked from
    // its choice to the commit. The check-in, the charge and the ledger's entry are one
    // statement: the entry names both records, and the balance it states is the one
    // the charge left (the statement's reads see the rows as they were before it).
    // The new records' ids come from next_id_sql: desks checking other students in
    // never wait for each other's commits.
    const std::string ledger = pg::table_identifier("变更记录");
    const std::string of_subject = " WHERE " + number_match("学号", 1) + " AND \"学科\" = $4";
    std::vector<pg::Result> second = c.exec_together({
        {"WITH checkin AS (INSERT INTO " + checkins + "(id, deleted, \"学号\", \"姓名\", \"性别\", \"学科\", \"打卡\") " +
             "SELECT " + pg::next_id_sql("打卡") + ", false, $1::float8, $2::text, $3::text, $4::text, $5::timestamp " +
             "RETURNING id), " +
             "charged AS (UPDATE " + recharges + " SET \"已用\" = coalesce(\"已用\", 0) + 1 WHERE id = (SELECT id FROM " +
             recharges + of_subject + " " + std::string(kPayingRechargeOrderSql) +
             " LIMIT 1 FOR UPDATE) RETURNING id) " +
             "INSERT INTO " + ledger + "(id, deleted, \"时间\", \"桌台\", \"动作\", \"学号\", \"姓名\", \"学科\", " +
             "\"课时\", \"余额\", \"充值记录\", \"打卡记录\", \"原因\") " +
             "SELECT " + pg::next_id_sql("变更记录") + ", false, $5::timestamp, $6::text, $7::text, " +
             "$1::float8, $2::text, $4::text, -(SELECT count(*) FROM charged), " +
             "(SELECT coalesce(sum(coalesce(\"课时\", 0) - coalesce(\"已用\", 0)), 0) FROM " + recharges + of_subject +
             ") - (SELECT count(*) FROM charged), coalesce((SELECT id FROM charged), 0), (SELECT id FROM checkin), '' " +
             "RETURNING \"充值记录\"",
         {number, v.name, v.sex, v.subject, stored_datetime_text(v.time), desk_name(),
          std::string(ledger_action_text(LedgerAction::CheckIn))}},
        {"COMMIT", {}},
    }, /*prepared=*/true);
    if (second.empty()) return finish(c, false), Step::Failed;
    charged = PQntuples(second[0].get()) == 1 && std::strcmp(PQgetvalue(second[0].get(), 0, 0), "0") != 0;
    return Step::Done;
}


struct NewStudent {
    const std::string& name;
    bool boy;
    const std::string& school;
    const std::string& phone;
    const std::string& note;
};

// The whole numbers from $1 on that a table's 学号 holds: exactly for students (an
// integer column), within 1e-7 for recharges and check-ins; a NULL reads as 0.
// Through the index on 学号, so that only the few rows above the last student's
// number are read, not a million check-ins.
std::string numbers_from(const std::string& table, bool whole) {
    const std::string n = "\"学号\"";
    const std::string p = whole ? "$1::bigint" : "$1::float8";
    const std::string held =
        whole ? "SELECT " + n + "::bigint FROM " + table + " WHERE " + n + " >= " + p
              : "SELECT round(" + n + ")::bigint FROM " + table + " WHERE " + n + " >= " + p + " - 2e-7 AND " + n +
                    " < 9e18 AND abs(" + n + " - round(" + n + ")) <= 1e-7";
    return held + " UNION SELECT 0 WHERE " + p + " <= 0 AND EXISTS (SELECT 1 FROM " + table + " WHERE " + n +
           " IS NULL)";
}

// Three round trips: the lock and the last record's number; the numbers from the
// next one on that the students, recharges and check-ins hold; the insert and the
// commit. The lock on 学生 is held from the first read to the commit, so a desk
// adding at the same moment waits and then sees this student.
Step add_student_once(pg::Connection& c, const NewStudent& s, DateTime at, int32_t& number) {
    const std::string students = pg::table_identifier("学生");
    const std::string recharges = pg::table_identifier("充值");
    const std::string checkins = pg::table_identifier("打卡");
    std::vector<pg::Result> first_reads = c.exec_together({
        {"BEGIN", {}},
        {"LOCK TABLE " + students + " IN SHARE ROW EXCLUSIVE MODE", {}},
        {"SELECT (SELECT coalesce(\"学号\", 0) FROM " + students + " ORDER BY id DESC LIMIT 1), " +
             "to_regclass($1) IS NOT NULL, to_regclass($2) IS NOT NULL",
         {recharges, checkins}},
    }, /*prepared=*/true);
    if (first_reads.empty()) return finish(c, false), Step::Failed;
    const PGresult* head = first_reads.back().get();
    // The smallest number above the last record's (10001 for the first student) that
    // no student holds and no recharge or check-in names, so that a new student never
    // inherits a deleted one's hours. A recharge or check-in table that is not there
    // is passed over.
    const int64_t first =
        PQgetisnull(head, 0, 0) ? 10001 : std::strtoll(PQgetvalue(head, 0, 0), nullptr, 10) + 1;
    const std::string from = std::to_string(first);
    std::vector<std::pair<std::string, std::vector<pg::Param>>> reads{{numbers_from(students, true), {from}}};
    if (std::strcmp(PQgetvalue(head, 0, 1), "t") == 0) reads.push_back({numbers_from(recharges, false), {from}});
    if (std::strcmp(PQgetvalue(head, 0, 2), "t") == 0) reads.push_back({numbers_from(checkins, false), {from}});
    std::vector<pg::Result> held = c.exec_together(reads, /*prepared=*/true);
    if (held.empty()) return finish(c, false), Step::Failed;
    std::unordered_set<int64_t> taken;
    for (const pg::Result& r : held)
        for (int row = 0; row < PQntuples(r.get()); ++row)
            taken.insert(std::strtoll(PQgetvalue(r.get(), row, 0), nullptr, 10));
    int64_t next = first;
    while (taken.contains(next)) ++next;
    number = static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
    const std::string ledger = pg::table_identifier("变更记录");
    const bool ok =
        c.run("INSERT INTO " + students + "(id, deleted, \"学号\", \"姓名\", \"性别\", \"学校\", \"电话\", \"备注\") " +
                  "SELECT " + pg::next_id_sql("学生") + ", false, $1::integer, $2::text, $3::boolean, $4::text, $5::text, $6::text",
              {std::to_string(number), s.name, std::string(s.boy ? "t" : "f"), s.school, s.phone, s.note}) &&
        c.run("INSERT INTO " + ledger + "(id, deleted, \"时间\", \"桌台\", \"动作\", \"学号\", \"姓名\", \"学科\", " +
                  "\"课时\", \"余额\", \"充值记录\", \"打卡记录\", \"原因\") SELECT " + pg::next_id_sql("变更记录") + ", false, " +
                  "$5::timestamp, $1::text, $2::text, $3::float8, $4::text, '', 0, 0, 0, 0, ''",
              {desk_name(), std::string(ledger_action_text(LedgerAction::StudentAdded)), std::to_string(number), s.name,
               stored_datetime_text(at)});
    return finish(c, ok) ? Step::Done : Step::Failed;
}

}  // namespace

ServerCheckIn server_check_in(const std::string& folder, const CheckInValues& values) {
    ServerCheckIn result;
    std::optional<pg::Borrowed> conn = borrow_folder_connection(folder, result.problem);
    if (!conn) return result;
    int lock_waits = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool charged = false;
        switch (check_in_once(**conn, values, charged, result.already_at)) {
            case Step::Done:
                result.outcome = CheckInOutcome::CheckedIn;
                result.hour_charged = charged;
                return result;
            case Step::Duplicate: result.outcome = CheckInOutcome::AlreadyToday; return result;
            case Step::Failed:
                if (!retryable(**conn, lock_waits) && !id_taken(**conn)) {
                    // A school made before the ledger, whose table was never added.
                    if ((*conn)->sqlstate() == "42P01") result.outcome = CheckInOutcome::NoLedger;
                    result.problem = (*conn)->problem();
                    return result;
                }
        }
    }
    result.problem = (*conn)->problem();
    return result;
}

std::optional<int32_t> server_add_student(const std::string& folder, const std::string& name, bool boy,
                                          const std::string& school, const std::string& phone,
                                          const std::string& note, std::string& problem, DateTime at) {
    std::optional<pg::Borrowed> conn = borrow_folder_connection(folder, problem);
    if (!conn) return std::nullopt;
    int lock_waits = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int32_t number = 0;
        if (add_student_once(**conn, {name, boy, school, phone, note}, at, number) == Step::Done) return number;
        if (!retryable(**conn, lock_waits) && !id_taken(**conn)) break;
    }
    problem = (*conn)->problem();
    return std::nullopt;
}

}  // namespace qinghe
