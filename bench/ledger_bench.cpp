// The change ledger and the corrections, on record files and on the server:
// - an undone check-in (the check-in removed, the hour given back, the entry) against
//   one bare durable commit of the same three changes: goal 1.5x;
// - a corrected recharge (its hours, the entry) against one bare commit of the same two
//   changes: goal 1.5x;
// - "课时明细" of the busiest student and subject (his entries with the running
//   balance) against the bare query of his entries: goal 2x.
// - a check-in with its entry (BM_Ledger_CheckIn; on the server BM_Pg_CheckIn) against one
//   bare durable commit of its three changes: goal 1.5x; the double-click in the window
//   around it is BM_CheckIn_DoubleClick.
// On the server the time goes mostly to round trips: the bare undo takes five (BEGIN,
// three statements, COMMIT) and the bare correction four; the store's undo takes one
// and its correction two (the read the refusal is decided on, then the change).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "pg_server.h"
#include "recharge/recharge_records.h"
#include "store/corrections.h"
#include "store/desk_actions.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

constexpr int kRounds = 60;

struct Done {
    size_t rows = 0;
    bool operator==(const Done& o) const { return rows == o.rows; }
};

// Copies of some of the data set's files in a folder of their own; while it lives the
// working directory is that folder when `work_there` is set.
class Copies {
public:
    Copies(std::initializer_list<const char*> names, bool work_there) {
        if (!folder_.made()) return;
        std::error_code ec;
        for (const char* name : names) {
            std::filesystem::copy_file(TenYears::get().file(name), folder_.path() / name, ec);
            if (ec) return;
        }
        if (work_there) {
            previous_ = std::filesystem::current_path(ec);
            std::filesystem::current_path(folder_.path(), ec);
        }
        ready_ = !ec;
    }
    ~Copies() {
        std::error_code ec;
        if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
    }
    bool ready() const { return ready_; }
    std::string file(const char* name) const { return (folder_.path() / name).string(); }

private:
    TempFolder folder_{"qinghe-ledger-bench"};
    std::filesystem::path previous_;
    bool ready_ = false;
};

// The working directory is the server's desk folder while it lives.
class AtDesk {
public:
    AtDesk() {
        std::error_code ec;
        previous_ = std::filesystem::current_path(ec);
        std::filesystem::current_path(OnServer::get().desk_folder(), ec);
    }
    ~AtDesk() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }

private:
    std::filesystem::path previous_;
};

// One durable commit of bare statements over files attached to the first one.
bool bare_commit(const std::vector<std::string>& files, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(files[0].c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr) ==
                  SQLITE_OK;
    for (size_t i = 1; ok && i < files.size(); ++i) {
        sqlite3_stmt* attach = nullptr;
        const std::string as = "f" + std::to_string(i);
        ok = sqlite3_prepare_v2(db, ("ATTACH DATABASE ?1 AS " + as).c_str(), -1, &attach, nullptr) == SQLITE_OK &&
             sqlite3_bind_text(attach, 1, files[i].c_str(), -1, SQLITE_STATIC) == SQLITE_OK &&
             sqlite3_step(attach) == SQLITE_DONE &&
             sqlite3_exec(db, ("PRAGMA " + as + ".synchronous=EXTRA").c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_finalize(attach);
    }
    ok = ok && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const std::string& sql : statements) ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

std::string ledger_insert(const std::string& table, const char* action, double change, int64_t recharge,
                          int64_t check_in) {
    const StoreArguments& a = store_arguments();
    return "INSERT INTO " + table +
           "(id, deleted, \"时间\", \"桌台\", \"动作\", \"学号\", \"姓名\", \"学科\", \"课时\", \"余额\", \"充值记录\", "
           "\"打卡记录\", \"原因\") SELECT coalesce(max(id), 0) + 1, " + (table.find("qinghe") == 0 ? "false" : "0") +
           ", '2031-01-01 09:00:00', '前台', '" + action + "', " + std::to_string(a.number) + ", '学生', '" + a.subject +
           "', " + std::to_string(change) + ", 9, " + std::to_string(recharge) + ", " + std::to_string(check_in) +
           ", '更正' FROM " + table;
}

// The typical student's first recharge record, by id, through the store, and its
// subject: what is corrected, and the subject of the check-ins undone.
struct Target {
    int64_t recharge = 0;
    std::string subject;
};
Target typical_recharge() {
    const StoreArguments& a = store_arguments();
    RecordStore store;
    Target t;
    if (!store.open_file("充值")) return t;
    if (store.find_next({Condition::number_equals("学号", a.number)})) {
        t.recharge = store.record_id();
        t.subject = store.read_text("学科");
    }
    store.close_file();
    return t;
}

// Check-ins of the typical student on days of their own beyond the data set, made
// through the store, to be undone.
std::vector<int64_t> check_ins_to_undo(const std::string& subject, int count) {
    const StoreArguments& a = store_arguments();
    std::vector<int64_t> ids;
    static int day = 0;
    for (int k = 0; k < count; ++k) {
        const DateTime at = make_datetime(2100, 1, 1 + day++, 9);
        if (check_in({a.number, a.name, "男", subject, at}) != CheckInResult::CheckedIn) return {};
        if (const auto id = find_check_in_id(a.number, subject, at, false)) ids.push_back(*id);
    }
    return ids;
}

// The desk's check-in with its entry (the duplicate test, the record, the hour charged
// to the record that pays, the entry with the balance left), against one bare durable
// commit of the same three changes.
void BM_Ledger_CheckIn(benchmark::State& state) {
    if (!TenYears::get().ready()) return state.SkipWithError("no data set");
    Copies bare({"打卡.edb", "充值.edb", "变更记录.edb"}, false);
    Copies files({"打卡.edb", "充值.edb", "变更记录.edb"}, true);
    if (!files.ready() || !bare.ready()) return state.SkipWithError("cannot copy the record files");
    const StoreArguments& a = store_arguments();
    const Target target = typical_recharge();
    if (target.recharge == 0) return state.SkipWithError("no recharge to charge");
    int day = 0;
    run_pair(
        state, 1.5,
        [&] {
            const DateTime at{make_datetime(2101, 1, 1, 9).seconds + int64_t{86400} * day++};
            return Done{check_in({a.number, a.name, "男", target.subject, at}) == CheckInResult::CheckedIn
                            ? 1u
                            : 0u};
        },
        [&] {
            const std::string recharge = std::to_string(target.recharge);
            return Done{bare_commit({bare.file("打卡.edb"), bare.file("充值.edb"), bare.file("变更记录.edb")},
                                    {"INSERT INTO main.records(id, deleted, \"学号\", \"姓名\", \"性别\", \"学科\", "
                                     "\"打卡\") SELECT coalesce(max(id), 0) + 1, 0, " + std::to_string(a.number) +
                                         ", '学生', '男', '" + target.subject + "', '2031-01-01 09:00:00' FROM main.records",
                                     "UPDATE f1.records SET \"已用\" = \"已用\" + 1 WHERE id = " + recharge,
                                     ledger_insert("f2.records", "打卡", -1, target.recharge, 0)})
                            ? 1u
                            : 0u};
        });
}

void BM_Ledger_UndoCheckIn(benchmark::State& state) {
    if (!TenYears::get().ready()) return state.SkipWithError("no data set");
    Copies bare({"打卡.edb", "充值.edb", "变更记录.edb"}, false);
    Copies files({"打卡.edb", "充值.edb", "变更记录.edb"}, true);
    if (!files.ready() || !bare.ready()) return state.SkipWithError("cannot copy the record files");
    const Target target = typical_recharge();
    const int64_t recharge = target.recharge;
    const std::vector<int64_t> ids = check_ins_to_undo(target.subject, kRounds);
    if (recharge == 0 || ids.size() != kRounds) return state.SkipWithError("no check-ins to undo");
    size_t next = 0;
    int64_t next_bare = 0;
    run_pair(
        state, 1.5,
        [&] { return Done{undo_check_in(ids[next++], "点错了", current_datetime()) == Correction::Done ? 1u : 0u}; },
        [&] {
            const int64_t id = ++next_bare;
            return Done{bare_commit({bare.file("打卡.edb"), bare.file("充值.edb"), bare.file("变更记录.edb")},
                                    {"DELETE FROM main.records WHERE id = " + std::to_string(id),
                                     "UPDATE f1.records SET \"已用\" = \"已用\" - 1 WHERE id = " + std::to_string(recharge),
                                     ledger_insert("f2.records", "撤销打卡", 1, recharge, id)})
                            ? 1u
                            : 0u};
        });
}

void BM_Ledger_CorrectRecharge(benchmark::State& state) {
    if (!TenYears::get().ready()) return state.SkipWithError("no data set");
    Copies bare({"充值.edb", "变更记录.edb"}, false);
    Copies files({"充值.edb", "变更记录.edb"}, true);
    if (!files.ready() || !bare.ready()) return state.SkipWithError("cannot copy the record files");
    const int64_t recharge = typical_recharge().recharge;
    if (recharge == 0) return state.SkipWithError("no recharge");
    int round = 0;
    run_pair(
        state, 1.5,
        [&] {
            return Done{correct_recharge(recharge, 1000 + round % 2, "多打了", current_datetime()) == Correction::Done
                            ? 1u
                            : 0u};
        },
        [&] {
            const int hours = 1000 + round++ % 2;
            return Done{bare_commit({bare.file("充值.edb"), bare.file("变更记录.edb")},
                                    {"UPDATE main.records SET \"课时\" = " + std::to_string(hours) +
                                         " WHERE id = " + std::to_string(recharge),
                                     ledger_insert("f1.records", "更正充值", 1, recharge, 0)})
                            ? 1u
                            : 0u};
        });
}

// The student and subject with the most ledger entries in the data set.
std::pair<double, std::string> busiest_history() {
    const sample::School& school = TenYears::get().school();
    std::map<std::pair<int, int>, int> entries;
    for (const sample::Recharge& r : school.recharges) ++entries[{r.student, r.subject}];
    for (const sample::CheckIn& c : school.check_ins) ++entries[{c.student, c.subject}];
    std::pair<int, int> busiest{0, 0};
    int most = -1;
    for (const auto& [key, n] : entries)
        if (n > most) most = n, busiest = key;
    return {double(school.students[static_cast<size_t>(busiest.first)].number),
            school.subjects[static_cast<size_t>(busiest.second)]};
}

Done bare_history(const std::string& ledger, double number, const std::string& subject) {
    Done d;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(ledger.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT \"时间\", \"桌台\", \"动作\", \"学号\", \"姓名\", \"学科\", \"课时\", \"余额\", "
                           "\"充值记录\", \"打卡记录\", \"原因\" FROM records WHERE \"学号\" BETWEEN ?1 - 2e-7 AND "
                           "?1 + 2e-7 AND \"学科\" = ?2 ORDER BY id",
                           -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_double(st, 1, number);
        sqlite3_bind_text(st, 2, subject.data(), static_cast<int>(subject.size()), SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 11; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++d.rows;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return d;
}

void BM_Ledger_HoursDetail(benchmark::State& state) {
    if (!TenYears::get().ready()) return state.SkipWithError("no data set");
    Copies files({"变更记录.edb"}, true);
    if (!files.ready()) return state.SkipWithError("cannot copy the record files");
    // Plain names, not a structured binding: the lambdas below capture them.
    const std::pair<double, std::string> busiest = busiest_history();
    const double number = busiest.first;
    const std::string& subject = busiest.second;
    const std::string shown = number_to_text(number);
    run_pair(
        state, 2.0,
        [&] {
            const auto lines = read_ledger_lines(shown, subject);
            return Done{lines ? lines->size() : 0};
        },
        [&] { return bare_history(files.file("变更记录.edb"), number, subject); });
}

// The same on the server: the store's own transaction beside one bare transaction.
template <class Store, class Bare>
void run_on_server(benchmark::State& state, double goal, Store&& store_side, Bare&& bare_side) {
    if (!OnServer::get().ready()) return state.SkipWithError("no server");
    AtDesk desk;
    run_pair(state, goal, store_side, bare_side);
}

bool bare_transaction(const std::vector<std::string>& statements) {
    pg::Connection& bare = OnServer::get().bare();
    bool ok = bare.run("BEGIN");
    for (const std::string& sql : statements) ok = ok && bare.run(sql);
    if (ok) return bare.run("COMMIT");
    bare.run("ROLLBACK");
    return false;
}

void BM_PgLedger_UndoCheckIn(benchmark::State& state) {
    if (!OnServer::get().ready()) return state.SkipWithError("no server");
    AtDesk desk;
    const Target target = typical_recharge();
    const int64_t recharge = target.recharge;
    // The first half the store undoes, the second half the bare transactions remove.
    const std::vector<int64_t> ids = check_ins_to_undo(target.subject, 2 * kRounds);
    if (recharge == 0 || ids.size() != 2 * kRounds) return state.SkipWithError("no check-ins to undo");
    size_t next = 0, next_bare = kRounds;
    run_on_server(
        state, 1.5,
        [&] { return Done{undo_check_in(ids[next++], "点错了", current_datetime()) == Correction::Done ? 1u : 0u}; },
        [&] {
            const int64_t id = ids[next_bare++];
            return Done{bare_transaction({"DELETE FROM qinghe.\"打卡\" WHERE id = " + std::to_string(id),
                                          "UPDATE qinghe.\"充值\" SET \"已用\" = \"已用\" - 1 WHERE id = " +
                                              std::to_string(recharge),
                                          ledger_insert("qinghe.\"变更记录\"", "撤销打卡", 1, recharge, id)})
                            ? 1u
                            : 0u};
        });
}

void BM_PgLedger_CorrectRecharge(benchmark::State& state) {
    if (!OnServer::get().ready()) return state.SkipWithError("no server");
    AtDesk desk;
    const int64_t recharge = typical_recharge().recharge;
    if (recharge == 0) return state.SkipWithError("no recharge");
    int round = 0;
    run_on_server(
        state, 1.5,
        [&] {
            return Done{correct_recharge(recharge, 1000 + round % 2, "多打了", current_datetime()) == Correction::Done
                            ? 1u
                            : 0u};
        },
        [&] {
            const int hours = 1000 + round++ % 2;
            return Done{bare_transaction({"UPDATE qinghe.\"充值\" SET \"课时\" = " + std::to_string(hours) +
                                              " WHERE id = " + std::to_string(recharge),
                                          ledger_insert("qinghe.\"变更记录\"", "更正充值", 1, recharge, 0)})
                            ? 1u
                            : 0u};
        });
}

void BM_PgLedger_HoursDetail(benchmark::State& state) {
    if (!OnServer::get().ready()) return state.SkipWithError("no server");
    // Plain names, not a structured binding: the lambdas below capture them.
    const std::pair<double, std::string> busiest = busiest_history();
    const double number = busiest.first;
    const std::string& subject = busiest.second;
    const std::string shown = number_to_text(number);
    run_on_server(
        state, 2.0,
        [&] {
            const auto lines = read_ledger_lines(shown, subject);
            return Done{lines ? lines->size() : 0};
        },
        [&] {
            pg::Result r = OnServer::get().bare().exec(
                "SELECT \"时间\", \"桌台\", \"动作\", \"学号\", \"姓名\", \"学科\", \"课时\", \"余额\", \"充值记录\", "
                "\"打卡记录\", \"原因\" FROM qinghe.\"变更记录\" WHERE \"学号\" BETWEEN $1::float8 - 2e-7 AND "
                "$1::float8 + 2e-7 AND \"学科\" = $2 ORDER BY id",
                {std::to_string(number), subject});
            return Done{r ? static_cast<size_t>(PQntuples(r.get())) : 0};
        });
}

}  // namespace

BENCHMARK(BM_Ledger_CheckIn)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ledger_UndoCheckIn)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ledger_CorrectRecharge)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ledger_HoursDetail)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgLedger_UndoCheckIn)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgLedger_CorrectRecharge)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgLedger_HoursDetail)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace qinghe
