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

// |学号 - x| <= 1e-7, as the window's record-by-record test; the BETWEEN lets the
// index on 学号 find the rows.
std::string number_match(const std::string& col, int param) {
    const std::string c = pg::quote_identifier(col);
    const std::string p = "$" + std::to_string(param) + "::float8";
    return "(" + c + " BETWEEN " + p + " - 2e-7 AND " + p + " + 2e-7 AND abs(" + c + " - " + p + ") <= 1e-7)";
}

enum class Step { Done, Duplicate, Failed };

// Two round trips: the locks and the duplicate test, then the two changes and the commit.
Step check_in_once(pg::Connection& c, const CheckInValues& v, bool& charged) {
    const std::string checkins = pg::table_identifier("打卡");
    const std::string recharges = pg::table_identifier("充值");
    const std::string number = pg::param_of(Value::number(v.student_number)).value();
    const DateTime day = date_part(v.time);
    const CivilTime d = to_civil(day);
    // Check-ins wait for each other from here to the commit, so the duplicate test
    // sees every check-in another desk committed, and the next id is free.
    std::vector<pg::Result> first = c.exec_together({
        {"BEGIN", {}},
        {"LOCK TABLE " + checkins + " IN SHARE ROW EXCLUSIVE MODE", {}},
        {"SELECT 1 FROM " + checkins + " WHERE " + number_match("学号", 1) + " AND \"学科\" = $2 AND \"打卡\" " +
             "BETWEEN $3::timestamp AND $4::timestamp LIMIT 1",
         {number, v.subject, stored_datetime_text(day),
          stored_datetime_text(make_datetime(d.year, d.month, d.day, 23, 59, 59))}},
    });
    if (first.empty()) return finish(c, false), Step::Failed;
    if (PQntuples(first.back().get()) > 0) {
        finish(c, false);
        return Step::Duplicate;
    }
    // The hour goes to the first record in file order with hours left, else the first;
    // the row is locked from its choice to the commit.
    std::vector<pg::Result> second = c.exec_together({
        {"INSERT INTO " + checkins + "(id, deleted, \"学号\", \"姓名\", \"性别\", \"学科\", \"打卡\") " +
             "SELECT coalesce(max(id), 0) + 1, false, $1::float8, $2::text, $3::text, $4::text, $5::timestamp FROM " +
             checkins,
         {number, v.name, v.sex, v.subject, stored_datetime_text(v.time)}},
        {"UPDATE " + recharges + " SET \"已用\" = coalesce(\"已用\", 0) + 1 WHERE id = (SELECT id FROM " + recharges +
             " WHERE " + number_match("学号", 1) + " AND \"学科\" = $2 ORDER BY (coalesce(\"已用\", 0) - " +
             "coalesce(\"课时\", 0) < -1e-7) DESC, id LIMIT 1 FOR UPDATE) RETURNING id",
         {number, v.subject}},
        {"COMMIT", {}},
    });
    if (second.empty()) return finish(c, false), Step::Failed;
    charged = PQntuples(second[1].get()) == 1;
    return Step::Done;
}

}  // namespace

ServerCheckIn server_check_in(const std::string& folder, const CheckInValues& values) {
    ServerCheckIn result;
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
