#include "store/pg/correction_transactions.h"

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "store/core/desk_name.h"
#include "store/core/ledger.h"
#include "store/core/stored_text.h"
#include "store/core/text_forms.h"
#include "store/core/value.h"
#include "store/pg/connection.h"
#include "store/pg/connection_file.h"
#include "store/pg/record_table.h"
#include "store/pg/schema.h"

namespace qinghe {
namespace {

// A deadlock, a serialization failure or a ledger id another desk took at the same
// moment (a table from before the id sequences) goes away when the whole change is
// tried again.
constexpr int kAttempts = 5;

bool worth_another_try(const pg::Connection& c) {
    const std::string& s = c.sqlstate();
    return s == "40P01" || s == "40001" || s == "23505";
}

void roll_back(pg::Connection& c) {
    if (c.in_transaction()) c.run("ROLLBACK");
}

// |a - b| <= 1e-7 for two 学号 columns, as the window's record-by-record test; the
// BETWEEN lets the index on the first find its rows.
std::string same_number(const std::string& a, const std::string& b) {
    return "(" + a + " BETWEEN " + b + " - 2e-7 AND " + b + " + 2e-7 AND abs(" + a + " - " + b + ") <= 1e-7)";
}

// The lock a check-in takes on its student and subject (desk_transactions.cpp), here
// on those of the row with id $1 of `table`: a change of the same student and subject
// at another desk waits for this one's commit, or this one for it. No row, no lock.
std::string hold_student_subject_of(const std::string& table) {
    return "SELECT pg_advisory_xact_lock(hashtext(\"学科\"), "
           "least(greatest(round(\"学号\"), -2147483648), 2147483647)::int) FROM " +
           table + " WHERE id = $1::int8";
}

const std::string kLedgerColumns =
    "(id, deleted, \"时间\", \"桌台\", \"动作\", \"学号\", \"姓名\", \"学科\", \"课时\", \"余额\", \"充值记录\", "
    "\"打卡记录\", \"原因\")";

enum class Try { Done, NotFound, BelowUsed, Failed };

// One round trip: the lock, then one statement that removes the check-in, finds the
// record that paid it, gives the hour back and writes the entry, then the commit. The
// statement reads under the lock, after any change of the student and subject that
// another desk committed before it; its reads see the rows as they were before it, so
// the balance it states is the one before the hour came back, plus that hour.
Try undo_once(pg::Connection& c, int64_t id, const std::string& reason, DateTime at) {
    const std::string checkins = pg::table_identifier("打卡");
    const std::string recharges = pg::table_identifier("充值");
    const std::string ledger = pg::table_identifier("变更记录");
    const std::string undo =
        "WITH gone AS (DELETE FROM " + checkins + " WHERE id = $1::int8 " +
        "RETURNING \"学号\" AS n, \"姓名\" AS name, \"学科\" AS subject), " +
        // The check-in's own entry: the last one, as an id is given again only after
        // its record was removed.
        "named AS (SELECT coalesce(l.\"充值记录\", 0) AS id FROM " + ledger + " l, gone WHERE l.\"打卡记录\" = $1::int8 " +
        "AND " + same_number("l.\"学号\"", "gone.n") + " AND l.\"学科\" = gone.subject AND l.\"动作\" = $5::text " +
        "ORDER BY l.id DESC LIMIT 1), " +
        "mine AS (SELECT r.id, coalesce(r.\"课时\", 0) AS hours, coalesce(r.\"已用\", 0) AS used FROM " + recharges +
        " r, gone WHERE " + same_number("r.\"学号\"", "gone.n") + " AND r.\"学科\" = gone.subject), " +
        // The entry's record while it is still his of the subject (0: the check-in
        // was charged to none); else, a check-in from before the ledger, his last
        // record with hours used.
        "payer AS (SELECT coalesce((SELECT id FROM named WHERE id = 0 OR id IN (SELECT id FROM mine)), " +
        "(SELECT id FROM mine WHERE used > 1e-7 ORDER BY id DESC LIMIT 1), 0) AS id), " +
        "back AS (UPDATE " + recharges + " SET \"已用\" = coalesce(\"已用\", 0) - 1 " +
        "WHERE id = (SELECT id FROM payer) RETURNING id) " +
        "INSERT INTO " + ledger + kLedgerColumns + " SELECT " + pg::next_id_sql("变更记录") +
        ", false, $3::timestamp, $4::text, $6::text, gone.n, gone.name, gone.subject, (SELECT count(*) FROM back), " +
        "(SELECT coalesce(sum(hours - used), 0) FROM mine) + (SELECT count(*) FROM back), " +
        "coalesce((SELECT id FROM back), 0), $1::int8, $2::text FROM gone RETURNING id";
    const std::string check_in = std::to_string(id);
    std::vector<pg::Result> done = c.exec_together(
        {
            {"BEGIN", {}},
            // The statements narrow to one row or one student whatever their values:
            // their first plan serves every undo.
            {"SET LOCAL plan_cache_mode = force_generic_plan", {}},
            {hold_student_subject_of(checkins), {check_in}},
            {undo,
             {check_in, reason, stored_datetime_text(at), desk_name(),
              std::string(ledger_action_text(LedgerAction::CheckIn)),
              std::string(ledger_action_text(LedgerAction::UndoCheckIn))}},
            {"COMMIT", {}},
        },
        /*prepared=*/true);
    if (done.empty()) return roll_back(c), Try::Failed;
    // Nothing removed: the commit ended a transaction that changed nothing.
    return PQntuples(done[3].get()) == 1 ? Try::Done : Try::NotFound;
}

// Two round trips: the locks and the recharge as it is under them; then, when the new
// hours are not below what is used, the change, its entry and the commit. The entry's
// balance is read after the change, in the statement that writes it.
Try correct_once(pg::Connection& c, int64_t id, double hours, const std::string& reason, DateTime at) {
    const std::string recharges = pg::table_identifier("充值");
    const std::string ledger = pg::table_identifier("变更记录");
    const std::string recharge = std::to_string(id);
    std::vector<pg::Result> first = c.exec_together(
        {
            {"BEGIN", {}},
            {"SET LOCAL plan_cache_mode = force_generic_plan", {}},
            {hold_student_subject_of(recharges), {recharge}},
            {"SELECT coalesce(\"课时\", 0), coalesce(\"已用\", 0) FROM " + recharges + " WHERE id = $1::int8 FOR UPDATE",
             {recharge}},
        },
        /*prepared=*/true);
    if (first.empty()) return roll_back(c), Try::Failed;
    const PGresult* row = first.back().get();
    if (PQntuples(row) != 1) return roll_back(c), Try::NotFound;
    const double before = std::strtod(PQgetvalue(row, 0, 0), nullptr);
    const double used = std::strtod(PQgetvalue(row, 0, 1), nullptr);
    if (hours < 0 || number_below(hours, used)) return roll_back(c), Try::BelowUsed;
    std::vector<pg::Result> second = c.exec_together(
        {
            {"UPDATE " + recharges + " SET \"课时\" = $2::float8 WHERE id = $1::int8",
             {recharge, pg::param_of(Value::number(hours))}},
            {"INSERT INTO " + ledger + kLedgerColumns + " SELECT " + pg::next_id_sql("变更记录") +
                 ", false, $3::timestamp, $4::text, $5::text, r.\"学号\", r.\"姓名\", r.\"学科\", $6::float8, " +
                 "(SELECT coalesce(sum(coalesce(b.\"课时\", 0) - coalesce(b.\"已用\", 0)), 0) FROM " + recharges +
                 " b WHERE " + same_number("b.\"学号\"", "r.\"学号\"") + " AND b.\"学科\" = r.\"学科\"), r.id, 0, " +
                 "$2::text FROM " + recharges + " r WHERE r.id = $1::int8",
             {recharge, reason, stored_datetime_text(at), desk_name(),
              std::string(ledger_action_text(LedgerAction::CorrectRecharge)),
              pg::param_of(Value::number(hours - before))}},
            {"COMMIT", {}},
        },
        /*prepared=*/true);
    if (second.empty()) return roll_back(c), Try::Failed;
    return Try::Done;
}

template <class Once>
ServerCorrectionDone run(const std::string& folder, Once&& once) {
    ServerCorrectionDone result;
    std::optional<pg::Borrowed> conn = borrow_folder_connection(folder, result.problem);
    if (!conn) return result;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        switch (once(**conn)) {
            case Try::Done: result.outcome = ServerCorrection::Done; return result;
            case Try::NotFound: result.outcome = ServerCorrection::NotFound; return result;
            case Try::BelowUsed: result.outcome = ServerCorrection::BelowUsed; return result;
            case Try::Failed: break;
        }
        if (!worth_another_try(**conn)) break;
    }
    // A school made before the ledger, whose table was never added.
    if ((*conn)->sqlstate() == "42P01") result.outcome = ServerCorrection::NoTable;
    result.problem = (*conn)->problem();
    return result;
}

}  // namespace

ServerCorrectionDone server_undo_check_in(const std::string& folder, int64_t check_in_id, const std::string& reason,
                                          DateTime at) {
    return run(folder, [&](pg::Connection& c) { return undo_once(c, check_in_id, reason, at); });
}

ServerCorrectionDone server_correct_recharge(const std::string& folder, int64_t recharge_id, double hours,
                                             const std::string& reason, DateTime at) {
    return run(folder, [&](pg::Connection& c) { return correct_once(c, recharge_id, hours, reason, at); });
}

}  // namespace qinghe
