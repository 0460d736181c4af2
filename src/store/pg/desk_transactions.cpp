#include "store/pg/desk_transactions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "store/pg/connection_file.h"
#include "store/pg/pg_connection.h"
#include "store/pg/pg_record_table.h"
#include "store/pg/pg_schema.h"
#include "store/stored_values.h"
#include "store/text_forms.h"

namespace qinghe {
namespace {

// A transaction that meets another one in a deadlock, or a serialization failure,
// is tried again from the start.
constexpr int kAttempts = 5;

bool retryable(const pg::Connection& c) { return c.sqlstate() == "40P01" || c.sqlstate() == "40001"; }

std::optional<pg::Borrowed> connect(const std::string& folder, std::string& problem) {
    std::string conninfo;
    if (!read_connection_file(folder, conninfo, problem)) return std::nullopt;
    pg::Borrowed conn = pg::borrow_connection(conninfo);
    if (!conn->ready()) {
        problem = conn->problem();
        return std::nullopt;
    }
    return conn;
}

// Ends the transaction; false (rolled back) when it did not commit.
bool finish(pg::Connection& c, bool ok) {
    if (ok && c.run("COMMIT")) return true;
    if (c.in_transaction()) c.run("ROLLBACK");
    return false;
}

// |学号 - x| <= 1e-7, as the window's record-by-record test.
std::string number_match(const std::string& col, int param) {
    const std::string p = "$" + std::to_string(param) + "::float8";
    return "abs(" + pg::quote_identifier(col) + " - " + p + ") <= 1e-7";
}

enum class Step { Done, Duplicate, Failed };

Step check_in_once(pg::Connection& c, const CheckInValues& v, bool& charged) {
    const std::string checkins = pg::table_identifier("打卡");
    const std::string recharges = pg::table_identifier("充值");
    const std::string number = pg::param_of(Value::number(v.student_number)).value();
    if (!c.run("BEGIN")) return Step::Failed;
    // One student and subject at a time, also when there is no recharge row to lock.
    bool ok = c.run("SELECT pg_advisory_xact_lock(hashtextextended('qinghe check-in ' || $1 || ' ' || $2, 0))",
                    {std::to_string(static_cast<int64_t>(std::llround(v.student_number))), v.subject});
    // Appends to 打卡 wait for each other, so the next id is free.
    ok = ok && c.run("LOCK TABLE " + checkins + " IN SHARE ROW EXCLUSIVE MODE");
    if (!ok) return finish(c, false), Step::Failed;

    const DateTime day = date_part(v.time);
    const CivilTime d = to_civil(day);
    pg::Result dup = c.exec("SELECT 1 FROM " + checkins + " WHERE " + number_match("学号", 1) + " AND " +
                                pg::quote_identifier("学科") + " = $2 AND " + pg::quote_identifier("打卡") +
                                " BETWEEN $3::timestamp AND $4::timestamp LIMIT 1",
                            {number, v.subject, stored_datetime_text(day),
                             stored_datetime_text(make_datetime(d.year, d.month, d.day, 23, 59, 59))});
    if (!dup) return finish(c, false), Step::Failed;
    if (PQntuples(dup.get()) > 0) {
        finish(c, false);
        return Step::Duplicate;
    }
    ok = c.run("INSERT INTO " + checkins + "(id, deleted, \"学号\", \"姓名\", \"性别\", \"学科\", \"打卡\") " +
                   "SELECT coalesce(max(id), 0) + 1, false, $1::float8, $2::text, $3::text, $4::text, $5::timestamp FROM " +
                   checkins,
               {number, v.name, v.sex, v.subject, stored_datetime_text(v.time)});
    if (!ok) return finish(c, false), Step::Failed;

    pg::Result rows = c.exec("SELECT id, \"已用\", \"课时\" FROM " + recharges + " WHERE " + number_match("学号", 1) +
                                 " AND \"学科\" = $2 ORDER BY id FOR UPDATE",
                             {number, v.subject});
    if (!rows) return finish(c, false), Step::Failed;
    const int n = PQntuples(rows.get());
    int chosen = -1;
    for (int r = 0; r < n && chosen < 0; ++r) {
        const double used = std::strtod(PQgetvalue(rows.get(), r, 1), nullptr);
        const double hours = std::strtod(PQgetvalue(rows.get(), r, 2), nullptr);
        if (number_below(used, hours)) chosen = r;
    }
    if (chosen < 0 && n > 0) chosen = 0;
    if (chosen >= 0) {
        pg::Result up = c.exec("UPDATE " + recharges + " SET \"已用\" = coalesce(\"已用\", 0) + 1 WHERE id = $1::int8",
                               {std::string(PQgetvalue(rows.get(), chosen, 0))});
        if (!up || std::strcmp(PQcmdTuples(up.get()), "1") != 0) return finish(c, false), Step::Failed;
    }
    if (!finish(c, true)) return Step::Failed;
    charged = chosen >= 0;
    return Step::Done;
}

}  // namespace

CheckInResult server_check_in(const std::string& folder, const CheckInValues& values) {
    CheckInResult result;
    std::optional<pg::Borrowed> conn = connect(folder, result.problem);
    if (!conn) return result;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool charged = false;
        switch (check_in_once(**conn, values, charged)) {
            case Step::Done:
                result.outcome = CheckInOutcome::CheckedIn;
                result.hour_charged = charged;
                return result;
            case Step::Duplicate: result.outcome = CheckInOutcome::AlreadyToday; return result;
            case Step::Failed:
                if (!retryable(**conn)) {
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
                                          const std::string& note, std::string& problem) {
    std::optional<pg::Borrowed> conn = connect(folder, problem);
    if (!conn) return std::nullopt;
    pg::Connection& c = **conn;
    const std::string students = pg::table_identifier("学生");
    // The lock is held from reading the numbers to the commit of the new record.
    if (!c.run("BEGIN") || !c.run("LOCK TABLE " + students + " IN SHARE ROW EXCLUSIVE MODE")) {
        problem = c.problem();
        finish(c, false);
        return std::nullopt;
    }
    pg::Result rows = c.exec("SELECT coalesce(\"学号\", 0) FROM " + students + " ORDER BY id");
    if (!rows) {
        problem = c.problem();
        finish(c, false);
        return std::nullopt;
    }
    const int n = PQntuples(rows.get());
    int64_t next = 10001;
    if (n > 0) {
        std::vector<int64_t> numbers(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r) numbers[static_cast<size_t>(r)] = std::strtoll(PQgetvalue(rows.get(), r, 0), nullptr, 10);
        int64_t last = numbers.back();
        // The smallest number above the last record's that no student holds.
        for (bool taken = true; taken;) {
            taken = false;
            for (const int64_t x : numbers)
                if (x == last + 1) {
                    ++last;
                    taken = true;
                    break;
                }
        }
        next = last + 1;
    }
    const int32_t number = static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX));
    const bool ok =
        c.run("INSERT INTO " + students + "(id, deleted, \"学号\", \"姓名\", \"性别\", \"学校\", \"电话\", \"备注\") " +
                  "SELECT coalesce(max(id), 0) + 1, false, $1::integer, $2::text, $3::boolean, $4::text, $5::text, $6::text FROM " +
                  students,
              {std::to_string(number), name, std::string(boy ? "t" : "f"), school, phone, note});
    if (!finish(c, ok)) {
        problem = c.problem();
        return std::nullopt;
    }
    return number;
}

}  // namespace qinghe
