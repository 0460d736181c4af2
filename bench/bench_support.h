#pragma once
// What the benchmarks share: the ten-year data set, made once per run in a temporary
// folder, the pairing of a measured operation with the bare query of the same rows, and
// what a window needs to run outside the program (the application, boxes nobody
// answers, a stand-in main window).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "sample_data/data_folder_setup.h"
#include "sample_data/school_plans.h"
#include "sample_data/school_writer.h"
#include "store/core/text_forms.h"
#include "ui/dialogs.h"
#include "ui/feature_window.h"

namespace qinghe {

// Search arguments as a school would give them: the student in the middle when the
// students are ordered by how many of the records name them, and the subject most of
// them name. Indexes into the school's students and subjects.
struct TypicalSearch {
    size_t student = 0;
    size_t subject = 0;
};

template <class Record>
TypicalSearch typical_search(const sample::School& school, const std::vector<Record>& records) {
    std::vector<int> per_student(school.students.size()), per_subject(school.subjects.size());
    for (const Record& r : records) {
        ++per_student[static_cast<size_t>(r.student)];
        ++per_subject[static_cast<size_t>(r.subject)];
    }
    std::vector<int> order(per_student.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int x, int y) { return per_student[x] < per_student[y]; });
    TypicalSearch t;
    if (!order.empty()) t.student = static_cast<size_t>(order[order.size() / 2]);
    if (!per_subject.empty())
        t.subject = static_cast<size_t>(std::max_element(per_subject.begin(), per_subject.end()) - per_subject.begin());
    return t;
}

// A folder of its own in the temporary folder, removed with all it holds when this goes.
class TempFolder {
public:
    explicit TempFolder(const char* prefix) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool made() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The data set, made once per run in a temporary folder removed at exit.
class TenYears {
public:
    static TenYears& get() {
        static TenYears data;
        return data;
    }
    bool ready() const { return ready_; }
    std::string file(const char* name) const { return (folder_.path() / name).string(); }
    const sample::School& school() const { return school_; }

private:
    TenYears() {
        if (!folder_.made()) return;
        const auto start = std::chrono::steady_clock::now();
        school_ = sample::plan_large_school(current_datetime());
        std::string error;
        ready_ = sample::create_record_files(folder_.path(), error) &&
                 sample::write_school_in_bulk(folder_.path(), school_, error);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "ten-year data set: %zu check-ins, %zu recharges, %zu students in %.1f s%s%s\n",
                     school_.check_ins.size(), school_.recharges.size(), school_.students.size(), seconds,
                     ready_ ? "" : ", FAILED: ", error.c_str());
    }

    TempFolder folder_{"qinghe-bench"};
    sample::School school_;
    bool ready_ = false;
};

// The store benchmarks' arguments, on SQLite files and on the server alike: the
// student with the median number of check-ins, by number and by name, the most
// popular subject, and one month a year ago.
struct StoreArguments {
    double number = 0;
    std::string name;
    std::string subject;
    DateTime first_day, last_day;
};

inline const StoreArguments& store_arguments() {
    static const StoreArguments args = [] {
        StoreArguments a;
        const sample::School& school = TenYears::get().school();
        if (school.check_ins.empty()) return a;
        const TypicalSearch typical = typical_search(school, school.check_ins);
        const sample::Student& median = school.students[typical.student];
        a.number = median.number;
        a.name = median.name;
        a.subject = school.subjects[typical.subject];
        const DateTime today = date_part(current_datetime());
        a.first_day = DateTime{today.seconds - 395 * 86400LL};
        a.last_day = DateTime{today.seconds - 365 * 86400LL};
        return a;
    }();
    return args;
}

// The application the windows need, on the offscreen platform unless one is set: made
// on first use, since the benchmark library owns main(), and kept until exit. Every
// benchmark file of this program shares it.
void ensure_offscreen_application();

// Boxes are counted, never shown: `shown` counts every box, `errors` the error and
// warning boxes (one means the measured run went wrong). Questions are answered no,
// inputs and save dialogs cancelled.
class CountingDialogs final : public Dialogs {
public:
    void error(const QString&) override { ++shown, ++errors; }
    void warning(const QString&) override { ++shown, ++errors; }
    void information(const QString&) override { ++shown; }
    bool question(const QString&) override { return ++shown, false; }
    std::optional<QString> input(const InputRequest&) override { return ++shown, std::nullopt; }
    std::optional<QString> save_file(const SaveFileRequest&) override { return ++shown, std::nullopt; }
    int shown = 0;
    int errors = 0;
};

// The window directory of a program with its main window alone: a bare widget where
// the main window stands, and no feature window open.
class StandInWindows final : public WindowDirectory {
public:
    StandInWindows() {
        ensure_offscreen_application();
        main_ = std::make_unique<QWidget>();
        main_->setGeometry(60, 2, 800, 120);
    }
    FeatureWindow* open_window(Feature) const override { return nullptr; }
    QWidget* main_window() const override { return main_.get(); }
    void close_main_window() override {}

private:
    std::unique_ptr<QWidget> main_;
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
    // Wall time is what binds; this process's CPU time beside it tells how much of a
    // side's time is spent here and how much waiting (on a server, its share).
    struct Totals {
        double seconds = 0, cpu_seconds = 0;
    };
    // Runs one side into its digest and adds its times; returns its wall time.
    const auto timed = [](auto& side, auto& digest, Totals& totals) {
        const auto wall = std::chrono::steady_clock::now();
        const std::clock_t cpu = std::clock();
        digest = side();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        totals.seconds += seconds;
        totals.cpu_seconds += static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
        return seconds;
    };
    Totals store, bare;
    decltype(store_side()) store_digest{}, bare_digest{};
    bool bare_first = false;
    for (auto _ : state) {
        // Alternating which side goes first keeps caches from favouring one.
        if (bare_first) timed(bare_side, bare_digest, bare);
        state.SetIterationTime(timed(store_side, store_digest, store));
        if (!bare_first) timed(bare_side, bare_digest, bare);
        bare_first = !bare_first;
    }
    if (!(store_digest == bare_digest)) {
        state.SkipWithError("RecordStore and the bare query read different records");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    const double ratio = store.seconds / bare.seconds;
    state.counters["rows"] = static_cast<double>(store_digest.rows);
    state.counters["store_ms"] = store.seconds / n * 1e3;
    state.counters["bare_ms"] = bare.seconds / n * 1e3;
    state.counters["store_cpu_ms"] = store.cpu_seconds / n * 1e3;
    state.counters["bare_cpu_ms"] = bare.cpu_seconds / n * 1e3;
    state.counters["ratio"] = ratio;
    state.counters["goal"] = goal;
    state.SetLabel(ratio <= goal ? "meets goal" : "MISSES goal");
}

}  // namespace qinghe
