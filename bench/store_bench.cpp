// The record store on ten years of data (1,000,000 check-ins): a full scan and the
// filtered scans through RecordStore, each beside the bare SQLite query that returns
// the same values, and the latency of durable changes. Each pair runs in the same
// iteration; the counters give both times and their ratio against the goal.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <optional>

#include "bench_support.h"
#include "sample_data/data_folder_setup.h"
#include "sample_data/school_plans.h"
#include "sample_data/school_writer.h"
#include "store/record_store.h"
#include "store/core/text_forms.h"

namespace qinghe {
namespace {

// What both sides of a scan compute from every record they read, so that neither can
// skip the work of reading a field into its value.
struct Digest {
    // Four sums rather than the rows themselves. Two digests compare equal only when both sides
    // read the same number of records with the same numbers, text lengths and times.
    int64_t rows = 0;
    double numbers = 0;
    size_t text_bytes = 0;
    int64_t seconds = 0;

    // Each call counts one record. Text is summed by byte length, so a field read empty or cut
    // short shows up as a mismatch.
    void add(double number, const std::string& name, const std::string& sex, const std::string& subject, DateTime t) {
        ++rows;
        numbers += number;
        text_bytes += name.size() + sex.size() + subject.size();
        seconds += t.seconds;
    }
    // The equality is defaulted, so `numbers` is compared as an exact double. The bare queries
    // sort by id, so their sum adds the values in a fixed order.
    bool operator==(const Digest&) const = default;
};

// ---- through RecordStore ---------------------------------------------------------

void read_record(RecordStore& store, Digest& d) {
    // Five fields of the current record, fetched by name, the same five columns the bare query
    // selects.
    const Value number = store.read_field("学号");
    const Value name = store.read_field("姓名");
    const Value sex = store.read_field("性别");
    const Value subject = store.read_field("学科");
    const Value time = store.read_field("打卡");
    // Each value is converted to the type the bare side reads: the number as a double, the three
    // texts as strings, the check-in as a DateTime.
    d.add(number.to_number(), name.as_text(), sex.as_text(), subject.as_text(), time.as_datetime());
}

Digest store_full_scan(const std::string& path) {
    Digest d;
    RecordStore store;
    if (!store.open_file(path)) return d;
    // The count is taken once before the loop. Each pass reads the current record, then `skip()`
    // moves on, so n passes cover the file.
    for (int64_t i = 0, n = store.record_count(); i < n; ++i) {
        read_record(store, d);
        store.skip();
    }
    store.close_file();
    return d;
}

Digest store_filtered_scan(const std::string& path, const Filter& filter) {
    Digest d;
    RecordStore store;
    if (!store.open_file(path)) return d;
    // The loop stops when `find_next` reports no further match. `skip()` after each read keeps the
    // next search from finding the same record again.
    while (store.find_next(filter)) {
        read_record(store, d);
        store.skip();
    }
    store.close_file();
    return d;
}

// ---- bare SQLite -------------------------------------------------------------------

DateTime parse_datetime(const unsigned char* s) {
    // Reads n decimal digits starting at offset `at`, with no checks. For example, num(5, 2) on
    // "2024-03-05 14:30:00" gives 0*10+0, then 0*10+3 = 3.
    auto num = [&](int at, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) v = v * 10 + (s[at + i] - '0');
        return v;
    };
    return make_datetime(num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2));
}

// Uses SQLite's byte count rather than a terminating zero, so the string's size matches the stored
// text exactly.
std::string column_string(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, col)));
}

// Runs the query (with its parameters bound by `bind`) and reads every column.
template <class Bind>
Digest bare_scan(const std::string& path, const char* where, Bind&& bind) {
    Digest d;
    sqlite3* db = nullptr;
    // On failure, the handle `sqlite3_open_v2` may still have set is closed, and an empty digest
    // (0 rows) comes back.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return d;
    }
    // `where` is spliced between FROM and ORDER BY. The full scan passes an empty string.
    const std::string sql =
        std::string("SELECT \"学号\", \"姓名\", \"性别\", \"学科\", \"打卡\" FROM records ") + where + " ORDER BY id";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        // Parameters are bound after prepare and before the first step.
        bind(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Column 0 is read as a double to match `to_number` on the store side, and column 4 is
            // parsed from its fixed text layout.
            d.add(sqlite3_column_double(st, 0), column_string(st, 1), column_string(st, 2), column_string(st, 3),
                  parse_datetime(sqlite3_column_text(st, 4)));
        }
    }
    // `sqlite3_finalize` on a null statement is a harmless no-op, so a failed prepare needs no
    // separate path.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return d;
}

using Arguments = StoreArguments;
const Arguments& arguments() { return store_arguments(); }

void BM_FullScan(benchmark::State& state) {
    const std::string path = TenYears::get().file("打卡.edb");
    // 1.3 is the goal ratio for the full scan; the filtered scans below use 1.2.
    run_pair(
        state, 1.3, [&] { return store_full_scan(path); }, [&] { return bare_scan(path, "", [](sqlite3_stmt*) {}); });
}

void BM_NumberEquals(benchmark::State& state) {
    const std::string path = TenYears::get().file("打卡.edb");
    const Arguments& a = arguments();
    run_pair(
        state, 1.2, [&] { return store_filtered_scan(path, {Condition::number_equals("学号", a.number)}); },
        [&] {
            // The BETWEEN window of ±1e-7 matches stored doubles near the number. For 10001, that
            // is anything from 10000.9999999 to 10001.0000001.
            return bare_scan(path, "WHERE \"学号\" BETWEEN ?1 AND ?2", [&](sqlite3_stmt* st) {
                sqlite3_bind_double(st, 1, a.number - 1e-7);
                sqlite3_bind_double(st, 2, a.number + 1e-7);
            });
        });
}

void BM_TextContains(benchmark::State& state) {
    const std::string path = TenYears::get().file("打卡.edb");
    const Arguments& a = arguments();
    run_pair(
        state, 1.2, [&] { return store_filtered_scan(path, {Condition::text_contains("姓名", a.name)}); },
        [&] {
            // `instr` > 0 matches the name anywhere in the field. SQLITE_STATIC is usable because
            // `a.name` outlives the statement.
            return bare_scan(path, "WHERE instr(\"姓名\", ?1) > 0", [&](sqlite3_stmt* st) {
                sqlite3_bind_text(st, 1, a.name.data(), static_cast<int>(a.name.size()), SQLITE_STATIC);
            });
        });
}

void BM_TextEquals(benchmark::State& state) {
    const std::string path = TenYears::get().file("打卡.edb");
    const Arguments& a = arguments();
    run_pair(
        state, 1.2, [&] { return store_filtered_scan(path, {Condition::text_equals("学科", a.subject)}); },
        [&] {
            return bare_scan(path, "WHERE \"学科\" = ?1", [&](sqlite3_stmt* st) {
                sqlite3_bind_text(st, 1, a.subject.data(), static_cast<int>(a.subject.size()), SQLITE_STATIC);
            });
        });
}

void BM_DateWithin(benchmark::State& state) {
    const std::string path = TenYears::get().file("打卡.edb");
    const Arguments& a = arguments();
    // The end bound is midnight of the day after `last_day`. This makes the text range half-open
    // and covers all of the last day: 2024-03-05 becomes "2024-03-06 00:00:00".
    const CivilTime first = to_civil(a.first_day), next = to_civil(DateTime{a.last_day.seconds + 86400});
    char from[32], to[32];
    std::snprintf(from, sizeof from, "%04d-%02d-%02d 00:00:00", first.year, first.month, first.day);
    // Zero-padded "YYYY-MM-DD hh:mm:ss" text sorts like time, so plain string comparison in SQL
    // gives the date range.
    std::snprintf(to, sizeof to, "%04d-%02d-%02d 00:00:00", next.year, next.month, next.day);
    run_pair(
        state, 1.2,
        [&] { return store_filtered_scan(path, {Condition::date_within("打卡", a.first_day, a.last_day)}); },
        [&] {
            return bare_scan(path, "WHERE \"打卡\" >= ?1 AND \"打卡\" < ?2", [&](sqlite3_stmt* st) {
                sqlite3_bind_text(st, 1, from, -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 2, to, -1, SQLITE_STATIC);
            });
        });
}

// ---- durable changes, open and close included ------------------------------------

void BM_AddRecordDurable(benchmark::State& state) {
    if (!TenYears::get().ready()) return state.SkipWithError("no data set");
    const std::string path = TenYears::get().file("打卡.edb");
    // The record is built once. Each iteration appends another copy, so the file grows by one
    // record per iteration.
    const std::vector<Value> record = {Value::number(arguments().number), Value::text(arguments().name),
                                       Value::text("男"), Value::text(arguments().subject),
                                       Value::datetime(current_datetime())};
    for (auto _ : state) {
        RecordStore store;
        // Open, add and close all happen inside the timed loop. On failure the run is marked
        // skipped and the loop ends; the store is left to its destructor.
        if (!store.open_file(path) || !store.add_record(record)) {
            state.SkipWithError("add_record failed");
            break;
        }
        store.close_file();
    }
}

// What a check-in does to 充值.edb: find the student's recharge, raise 已用 by one.
void BM_ModifyRecordDurable(benchmark::State& state) {
    if (!TenYears::get().ready()) return state.SkipWithError("no data set");
    const std::string path = TenYears::get().file("充值.edb");
    // Matches the same student number used for the added check-ins.
    const Filter recharge_of_student = {Condition::number_equals("学号", arguments().number)};
    for (auto _ : state) {
        RecordStore store;
        if (!store.open_file(path) || !store.find_next(recharge_of_student)) {
            state.SkipWithError("no recharge found");
            break;
        }
        // Six empty entries, then the new 已用 value as the seventh.
        std::vector<std::optional<Value>> values(6);
        // The value read is the one the previous iteration wrote, so 已用 climbs by one per
        // iteration.
        values.push_back(Value::number(store.read_number("已用") + 1));
        if (!store.modify_record(values)) {
            state.SkipWithError("modify_record failed");
            break;
        }
        store.close_file();
    }
}

// The scans first: the changes below add records to the file they read.
BENCHMARK(BM_FullScan)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberEquals)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextContains)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextEquals)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DateWithin)->UseManualTime()->Unit(benchmark::kMillisecond);
// Wall-clock time for the changes, so waits outside the CPU count toward the figure.
BENCHMARK(BM_AddRecordDurable)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModifyRecordDurable)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qinghe
