#pragma once
// What the benchmarks share: the ten-year data set, made once per run in a temporary
// folder, and the pairing of a measured operation with the bare query of the same rows.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "sample_data/data_folder_setup.h"
#include "sample_data/school_plans.h"
#include "sample_data/school_writer.h"
#include "store/text_forms.h"

namespace qinghe {

// The data set, made once per run in a temporary folder removed at exit.
class TenYears {
public:
    static TenYears& get() {
        static TenYears data;
        return data;
    }
    bool ready() const { return ready_; }
    std::string file(const char* name) const { return (folder_ / name).string(); }
    const sample::School& school() const { return school_; }

    ~TenYears() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

private:
    TenYears() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qinghe-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        folder_ = tmpl;
        const auto start = std::chrono::steady_clock::now();
        school_ = sample::plan_large_school(current_datetime());
        std::string error;
        ready_ = sample::create_record_files(folder_, error) && sample::write_school_in_bulk(folder_, school_, error);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "ten-year data set: %zu check-ins, %zu recharges, %zu students in %.1f s%s%s\n",
                     school_.check_ins.size(), school_.recharges.size(), school_.students.size(), seconds,
                     ready_ ? "" : ", FAILED: ", error.c_str());
    }

    std::filesystem::path folder_;
    sample::School school_;
    bool ready_ = false;
};

// Runs both sides in each iteration, alternating which goes first, and reports both
// times and their ratio against the goal. The two results must be equal (operator==)
// and have a `rows` member.
template <class StoreSide, class BareSide>
inline void run_pair(benchmark::State& state, double goal, StoreSide&& store_side, BareSide&& bare_side) {
    if (!TenYears::get().ready()) {
        state.SkipWithError("no data set");
        return;
    }
    using clock = std::chrono::steady_clock;
    double store_seconds = 0, bare_seconds = 0;
    decltype(store_side()) store_digest{}, bare_digest{};
    bool bare_first = false;
    for (auto _ : state) {
        // Alternating which side goes first keeps caches from favouring one.
        if (bare_first) {
            const auto t0 = clock::now();
            bare_digest = bare_side();
            const auto t1 = clock::now();
            store_digest = store_side();
            const auto t2 = clock::now();
            bare_seconds += std::chrono::duration<double>(t1 - t0).count();
            store_seconds += std::chrono::duration<double>(t2 - t1).count();
            state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
        } else {
            const auto t0 = clock::now();
            store_digest = store_side();
            const auto t1 = clock::now();
            bare_digest = bare_side();
            const auto t2 = clock::now();
            store_seconds += std::chrono::duration<double>(t1 - t0).count();
            bare_seconds += std::chrono::duration<double>(t2 - t1).count();
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        }
        bare_first = !bare_first;
    }
    if (!(store_digest == bare_digest)) {
        state.SkipWithError("RecordStore and the bare query read different records");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    const double ratio = store_seconds / bare_seconds;
    state.counters["rows"] = static_cast<double>(store_digest.rows);
    state.counters["store_ms"] = store_seconds / n * 1e3;
    state.counters["bare_ms"] = bare_seconds / n * 1e3;
    state.counters["ratio"] = ratio;
    state.counters["goal"] = goal;
    state.SetLabel(ratio <= goal ? "meets goal" : "MISSES goal");
}

}  // namespace qinghe
