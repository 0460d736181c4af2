// The student register on the ten-year data set (5,000 students, 1,000,000
// check-ins): the window's full reload (list, counters and next number, the lookups in
// 充值.edb and 打卡.edb included) beside a bare SQLite scan of 学生.edb, both on the
// register as it is and on one where every number above the last record's is taken.
// The goal is 1.5x the bare scan. The next-number rule alone is also timed on
// growing registers of that worst shape, to show that it grows linearly.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <system_error>
#include <vector>

#include "bench_support.h"
#include "students/student_records.h"
#include "students/student_window.h"
#include "ui/clock.h"
#include "ui/dialogs.h"
#include "ui/loaded_settings.h"
#include "ui/report_list.h"

namespace qinghe {
namespace {

// Works in a folder while it lives: the window finds its files in the working directory.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }

private:
    std::filesystem::path previous_;
};

// What both sides give: the rows, the boys among them and the number of the last row.
struct Digest {
    int64_t rows = 0;
    int64_t boys = 0;
    int64_t last_number = 0;
    bool operator==(const Digest&) const = default;
};

// A shown register window on the offscreen platform.
struct RegisterWindow {
    CountingDialogs dialogs;
    FixedClock clock{current_datetime()};
    LoadedSettings settings;
    StandInWindows windows;
    AppContext context{dialogs, clock, settings, windows};
    StudentWindow* window = nullptr;

    RegisterWindow() {
        window = new StudentWindow(context);  // owned by the stand-in main window
        window->show();
        QCoreApplication::processEvents();
    }

    Digest reload() {
        window->reload_student_register();
        const ReportList* list = window->超级列表框学生;
        Digest d;
        d.rows = list->row_count();
        d.boys = window->标签男生->text().toLongLong();
        d.last_number = d.rows ? list->cell(list->row_count() - 1, 1).toLongLong() : 0;
        return d;
    }
};

std::string column_string(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, col)));
}

// Every record of 学生.edb, each field read into its value.
Digest bare_scan(const std::string& path) {
    Digest d;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return d;
    }
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT \"学号\", \"姓名\", \"性别\", \"学校\", \"电话\", \"备注\" FROM records ORDER BY id";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        size_t bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++d.rows;
            d.last_number = sqlite3_column_int64(st, 0);
            if (sqlite3_column_int(st, 2) != 0) ++d.boys;
            for (int col : {1, 3, 4, 5}) bytes += column_string(st, col).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return d;
}

void run_reload(benchmark::State& state, const std::filesystem::path& folder, const char* expected_next) {
    ensure_offscreen_application();
    InFolder in(folder);
    RegisterWindow w;
    const std::string path = (folder / "学生.edb").string();
    run_pair(state, 1.5, [&] { return w.reload(); }, [&] { return bare_scan(path); });
    if (w.dialogs.shown != 0) state.SkipWithError("a box was shown");
    else if (w.window->标签学号->text() != QString::fromUtf8(expected_next))
        state.SkipWithError(("next number " + w.window->标签学号->text().toStdString()).c_str());
}

void BM_StudentRegister_Reload(benchmark::State& state) {
    const TenYears& data = TenYears::get();
    if (!data.ready()) return state.SkipWithError("no data set");
    const std::string next = std::to_string(data.school().students.back().number + 1);
    run_reload(state, std::filesystem::path(data.file("学生.edb")).parent_path(), next.c_str());
}

// A copy of the register renumbered so that its last record holds the lowest number
// and every number above it is taken (10002 ... 15000, then 10001); the recharges
// and check-ins are the data set's own.
class TakenAboveLast {
public:
    static TakenAboveLast& get() {
        static TakenAboveLast copy;
        return copy;
    }
    bool ready() const { return ready_; }
    const std::filesystem::path& folder() const { return folder_; }
    ~TakenAboveLast() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

private:
    TakenAboveLast() {
        const TenYears& data = TenYears::get();
        if (!data.ready()) return;
        std::string tmpl = (std::filesystem::temp_directory_path() / "qinghe-bench-students-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        folder_ = tmpl;
        std::error_code ec;
        std::filesystem::copy_file(data.file("学生.edb"), folder_ / "学生.edb", ec);
        if (ec) return;
        for (const char* name : {"充值.edb", "打卡.edb"}) {
            std::filesystem::create_symlink(data.file(name), folder_ / name, ec);
            if (ec) return;
        }
        sqlite3* db = nullptr;
        ready_ = sqlite3_open_v2((folder_ / "学生.edb").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                 sqlite3_exec(db,
                              "UPDATE records SET \"学号\" = CASE WHEN id = (SELECT max(id) FROM records) "
                              "THEN 10001 ELSE \"学号\" + 1 END",
                              nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
    }

    std::filesystem::path folder_;
    bool ready_ = false;
};

void BM_StudentRegister_Reload_TakenAboveLast(benchmark::State& state) {
    const TakenAboveLast& copy = TakenAboveLast::get();
    if (!copy.ready()) return state.SkipWithError("no renumbered register");
    const std::string next = std::to_string(10001 + TenYears::get().school().students.size());
    run_reload(state, copy.folder(), next.c_str());
}

// The rule alone on N numbers in the worst shape (10002 ... 10000+N, then the last
// record 10001, so every number above it is taken), in a folder without recharge or
// check-in files.
void BM_NextStudentNumber_TakenAboveLast(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<int32_t> numbers(static_cast<size_t>(n));
    std::iota(numbers.begin(), numbers.end() - 1, 10002);
    numbers.back() = 10001;
    std::string tmpl = (std::filesystem::temp_directory_path() / "qinghe-bench-next-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return state.SkipWithError("no folder");
    const std::filesystem::path folder = tmpl;
    {
        InFolder in(folder);
        int64_t next = 0;
        for (auto _ : state) {
            next = next_student_number(numbers);
            benchmark::DoNotOptimize(next);
        }
        if (next != 10001 + n) state.SkipWithError("wrong next number");
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    state.SetComplexityN(n);
}

BENCHMARK(BM_StudentRegister_Reload)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StudentRegister_Reload_TakenAboveLast)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextStudentNumber_TakenAboveLast)
    ->RangeMultiplier(4)
    ->Range(5000, 320000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qinghe
