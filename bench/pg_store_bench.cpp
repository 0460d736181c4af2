// The record store on a PostgreSQL server, on the ten-year data set copied there:
// the full scan and the filtered scans through RecordStore beside the bare query of
// the same rows on the same server, and a check-in (one transaction: the check-in
// record and the hour charged under a row lock) beside one bare transaction of the
// same two changes. The server is the one QINGHE_BENCH_PG names (a libpq connection
// string of an empty database), or else a throwaway one on a Unix socket.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "pg_server.h"
#include "store/pg/connection_file.h"
#include "store/pg/desk_transactions.h"
#include "store/pg/connection.h"
#include "store/school_copy.h"
#include "store/record_store.h"
#include "store/core/text_forms.h"

namespace qinghe {
namespace {

// Running totals over the rows a scan reads, so a store scan and a bare query of the same rows can
// be set side by side; the defaulted == holds only when all four totals match, the double sum
// included.
struct Digest {
    int64_t rows = 0;
    double numbers = 0;
    size_t text_bytes = 0;
    int64_t seconds = 0;

    // Each row counts once and adds its number, its three texts' byte lengths and its time in
    // seconds: two rows with numbers 3 and 5 and texts of 6 and 9 bytes give rows 2, numbers 8,
    // text_bytes 15.
    void add(double number, size_t text, DateTime t) {
        ++rows;
        numbers += number;
        text_bytes += text;
        seconds += t.seconds;
    }
    bool operator==(const Digest&) const = default;
};

// Opens the store afresh on the desk folder's file at every call, so the opening is part of what
// is timed; when the file does not open, the digest comes back all zeros.
Digest store_scan(const Filter* filter) {
    Digest d;
    RecordStore store;
    if (!store.open_file(OnServer::get().desk_file("打卡.edb"))) return d;
    // Reads the current record's five fields and adds the record once to the digest; the record is
    // not moved here.
    const auto read = [&] {
        const Value number = store.read_field("学号");
        const Value name = store.read_field("姓名");
        const Value sex = store.read_field("性别");
        const Value subject = store.read_field("学科");
        const Value time = store.read_field("打卡");
        d.add(number.to_number(), name.as_text().size() + sex.as_text().size() + subject.as_text().size(),
              time.as_datetime());
    };
    if (filter == nullptr) {
        // With no filter the record count is taken once, and skip() moves on after each read; with
        // a filter, find_next() lands on the next match and skip() steps past it.
        for (int64_t i = 0, n = store.record_count(); i < n; ++i) {
            read();
            store.skip();
        }
    } else {
        while (store.find_next(*filter)) {
            read();
            store.skip();
        }
    }
    return d;
}

// Reads the server's timestamp text by fixed offsets, e.g. year at 0 to 3, month at 5 and 6,
// seconds at 17 and 18, with no checking, so the text must be in exactly that layout.
DateTime parse_datetime(const char* s) {
    auto num = [&](int at, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) v = v * 10 + (s[at + i] - '0');
        return v;
    };
    return make_datetime(num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2));
}

// The bare query: every column of the rows, read once.
Digest bare_scan(const std::string& where, const std::vector<pg::Param>& params) {
    Digest d;
    // The where text is pasted in before ORDER BY id, and its $1, $2 take params in order.
    pg::Result r = OnServer::get().bare().exec(
        "SELECT \"学号\", \"姓名\", \"性别\", \"学科\", \"打卡\" FROM qinghe.\"打卡\" " + where + " ORDER BY id", params);
    // A failed query gives an empty digest.
    if (!r) return d;
    for (int i = 0, n = PQntuples(r.get()); i < n; ++i) {
        const std::string name = PQgetvalue(r.get(), i, 1), sex = PQgetvalue(r.get(), i, 2),
                          subject = PQgetvalue(r.get(), i, 3);
        d.add(std::strtod(PQgetvalue(r.get(), i, 0), nullptr), name.size() + sex.size() + subject.size(),
              parse_datetime(PQgetvalue(r.get(), i, 4)));
    }
    return d;
}

using Arguments = StoreArguments;
const Arguments& arguments() { return store_arguments(); }

// Midnight of t's day as timestamp text; the time of day in t is dropped.
std::string day_text(DateTime t) {
    const CivilTime c = to_civil(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 00:00:00", c.year, c.month, c.day);
    return buf;
}

template <class Store, class Bare>
void pair_on_server(benchmark::State& state, Store&& store, Bare&& bare) {
    // Every server benchmark is skipped, and nothing is timed, when the data set could not be put
    // on the server.
    if (!OnServer::get().ready()) {
        state.SkipWithError("no server");
        return;
    }
    run_pair(state, 2.0, store, bare);
}

void BM_Pg_FullScan(benchmark::State& state) {
    pair_on_server(state, [] { return store_scan(nullptr); }, [] { return bare_scan("", {}); });
}

void BM_Pg_NumberEquals(benchmark::State& state) {
    const Arguments& a = arguments();
    // The store matches the number within its own tolerance; the bare query asks for the range
    // 1e-7 either side of it.
    const Filter f = {Condition::number_equals("学号", a.number)};
    pair_on_server(state, [&] { return store_scan(&f); },
                   [&] {
                       return bare_scan("WHERE \"学号\" BETWEEN $1::float8 AND $2::float8",
                                        {std::to_string(a.number - 1e-7), std::to_string(a.number + 1e-7)});
                   });
}

void BM_Pg_TextContains(benchmark::State& state) {
    const Arguments& a = arguments();
    const Filter f = {Condition::text_contains("姓名", a.name)};
    pair_on_server(state, [&] { return store_scan(&f); },
                   [&] { return bare_scan("WHERE strpos(\"姓名\", $1) > 0", {a.name}); });
}

void BM_Pg_TextEquals(benchmark::State& state) {
    const Arguments& a = arguments();
    const Filter f = {Condition::text_equals("学科", a.subject)};
    pair_on_server(state, [&] { return store_scan(&f); },
                   [&] { return bare_scan("WHERE \"学科\" = $1", {a.subject}); });
}

void BM_Pg_DateWithin(benchmark::State& state) {
    const Arguments& a = arguments();
    const Filter f = {Condition::date_within("打卡", a.first_day, a.last_day)};
    // The upper bound is midnight after last_day, used with < below, so every moment of last_day
    // is included however late; from is midnight of first_day.
    const std::string from = day_text(a.first_day), to = day_text(DateTime{a.last_day.seconds + 86400});
    pair_on_server(state, [&] { return store_scan(&f); },
                   [&] { return bare_scan("WHERE \"打卡\" >= $1::timestamp AND \"打卡\" < $2::timestamp", {from, to}); });
}

// A check-in through the store beside one bare transaction of the same three changes
// (the check-in record appended, 已用 raised on the student's recharge, the ledger's
// entry appended), each on a day of its own far beyond the data set.
void BM_Pg_CheckIn(benchmark::State& state) {
    if (!OnServer::get().ready()) return state.SkipWithError("no server");
    const Arguments& a = arguments();
    pg::Connection& bare = OnServer::get().bare();
    // The student's first recharge, and its subject.
    pg::Result rid = bare.exec("SELECT id, \"学科\" FROM qinghe.\"充值\" WHERE abs(\"学号\" - $1::float8) <= 1e-7 "
                               "ORDER BY id LIMIT 1",
                               {std::to_string(a.number)});
    // Without a recharge there is nothing to charge the check-in to, so the benchmark is skipped.
    if (!rid || PQntuples(rid.get()) == 0) return state.SkipWithError("no recharge");
    const std::string recharge_id = PQgetvalue(rid.get(), 0, 0);
    const std::string subject = PQgetvalue(rid.get(), 0, 1);
    using clock = std::chrono::steady_clock;
    double store_s = 0, bare_s = 0;
    // Counts on from one run to the next, so no two check-ins ever share a day.
    static int day = 0;  // benchmark runs this function more than once: each check-in a day of its own
    for (auto _ : state) {
        // Days start far beyond the data set, so no check-in meets one already stored.
        const DateTime when = make_datetime(2200, 1, 1 + day++, 9);
        const auto t0 = clock::now();
        const ServerCheckIn r = server_check_in(OnServer::get().desk(), {a.number, a.name, "男", subject, when});
        const auto t1 = clock::now();
        // The bare transaction's check-in is 20000 days after the store's, so the two never share
        // a day; its new ids are the table's highest plus one. The steps run in order and stop at
        // the first that fails.
        const bool ok =
            bare.run("BEGIN") &&
            bare.run("INSERT INTO qinghe.\"打卡\"(id, deleted, \"学号\", \"姓名\", \"性别\", \"学科\", \"打卡\") "
                     "SELECT coalesce(max(id), 0) + 1, false, $1::float8, $2, '男', $3, $4::timestamp FROM qinghe.\"打卡\"",
                     {std::to_string(a.number), a.name, subject, day_text(DateTime{when.seconds + 86400 * 20000LL})}) &&
            bare.run("UPDATE qinghe.\"充值\" SET \"已用\" = \"已用\" + 1 WHERE id = $1::int8", {recharge_id}) &&
            bare.run("INSERT INTO qinghe.\"变更记录\"(id, deleted, \"时间\", \"桌台\", \"动作\", \"学号\", \"姓名\", "
                     "\"学科\", \"课时\", \"余额\", \"充值记录\", \"打卡记录\", \"原因\") SELECT coalesce(max(id), 0) + 1, "
                     "false, $1::timestamp, '前台', '打卡', $2::float8, $3, $4, -1, 9, $5::int8, 0, '' FROM "
                     "qinghe.\"变更记录\"",
                     {day_text(when), std::to_string(a.number), a.name, subject, recharge_id}) &&
            bare.run("COMMIT");
        const auto t2 = clock::now();
        // A failure of either side ends the benchmark, with both sides' problems in the message.
        if (r.outcome != CheckInOutcome::CheckedIn || !ok) {
            state.SkipWithError(("check-in failed: " + r.problem + " " + bare.problem()).c_str());
            return;
        }
        store_s += std::chrono::duration<double>(t1 - t0).count();
        bare_s += std::chrono::duration<double>(t2 - t1).count();
        // Only the store's check-in is the iteration's time; the bare one is summed on the side
        // for the ratio.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["store_ms"] = store_s / n * 1e3;
    state.counters["bare_ms"] = bare_s / n * 1e3;
    // Above 3.0 the label reads MISSES goal; e.g. 6 ms through the store against 2 ms bare gives
    // exactly 3.0 and still meets it.
    state.counters["ratio"] = store_s / bare_s;
    state.counters["goal"] = 3.0;
    state.SetLabel(store_s / bare_s <= 3.0 ? "meets goal" : "MISSES goal");
}

BENCHMARK(BM_Pg_FullScan)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pg_NumberEquals)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pg_TextContains)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pg_TextEquals)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pg_DateWithin)->UseManualTime()->Unit(benchmark::kMillisecond);
// With manual time the time reported for the check-in is the store's alone, as set in its loop.
BENCHMARK(BM_Pg_CheckIn)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qinghe
