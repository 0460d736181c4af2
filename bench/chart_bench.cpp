// The query window's monthly chart on ten years of data: a click on "统计" for last
// year over all subjects, with real widgets up to the drawn chart, beside the bare SQL
// grouping that gives the same twelve months of check-ins and of recharged hours.
// Goal: at most 2x the bare grouping, on the SQLite files (BM_Chart_*) and on the data
// set copied to a PostgreSQL server (BM_PgChart_*).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <array>
#include <cstdio>
#include <filesystem>

#include "bench_support.h"
#include "pg_server.h"
#include "query/query_window.h"
#include "store/core/text_forms.h"
#include "ui/clock.h"
#include "ui/loaded_settings.h"

namespace qinghe {
namespace {

// The check-ins and the recharged hours of each month.
struct Months {
    int64_t rows = 12;
    std::array<int64_t, 12> check_ins{};
    std::array<int64_t, 12> hours{};
    bool operator==(const Months&) const = default;
};

int last_year() { return to_civil(current_datetime()).year - 1; }

std::string day_text(int year, bool last) {
    char text[32];
    std::snprintf(text, sizeof text, last ? "%04d-12-31 23:59:59" : "%04d-01-01 00:00:00", year);
    return text;
}

// The query window open on a data folder, which is the working directory meanwhile,
// set for last year over all subjects.
class ChartWindow {
public:
    explicit ChartWindow(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
        window_ = new QueryWindow(context_);
        window_->setParent(windows_.main_window(), Qt::Window);
        window_->created();
        window_->数值框年份->setValue(last_year());
        window_->组合框统计学科->setCurrentIndex(0);
        window_->show();
        QCoreApplication::processEvents();
    }
    ~ChartWindow() {
        delete window_;
        std::filesystem::current_path(previous_);
    }
    // Draws the chart as the click does, up to the laid-out scene, and reads the bars.
    Months draw() {
        window_->按钮统计->click();
        window_->图表统计->scene()->update();
        QCoreApplication::processEvents();
        Months m;
        const QBarSeries* series = window_->统计柱;
        if (!series || series->count() != 2) return m;
        for (int month = 0; month < 12; ++month) {
            m.check_ins[static_cast<size_t>(month)] = static_cast<int64_t>(series->barSets().at(0)->at(month));
            m.hours[static_cast<size_t>(month)] = static_cast<int64_t>(series->barSets().at(1)->at(month));
        }
        return m;
    }
    int boxes() const { return dialogs_.shown; }

private:
    std::filesystem::path previous_;
    CountingDialogs dialogs_;
    SystemClock clock_;
    LoadedSettings settings_;
    StandInWindows windows_;
    AppContext context_{dialogs_, clock_, settings_, windows_};
    QueryWindow* window_ = nullptr;
};

// The bare grouping on one record file: month and value of each month with records.
void group_file(const std::string& path, const char* sql, int year, std::array<int64_t, 12>& months) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            const std::string from = day_text(year, false), to = day_text(year, true);
            sqlite3_bind_text(st, 1, from.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, to.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const int month = sqlite3_column_int(st, 0);
                if (month >= 1 && month <= 12) months[static_cast<size_t>(month - 1)] = sqlite3_column_int64(st, 1);
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

Months bare_files(const std::filesystem::path& folder) {
    Months m;
    const int year = last_year();
    group_file((folder / "打卡.edb").string(),
               "SELECT CAST(substr(\"打卡\", 6, 2) AS INTEGER), count(*) FROM records "
               "WHERE \"打卡\" BETWEEN ?1 AND ?2 GROUP BY 1",
               year, m.check_ins);
    group_file((folder / "充值.edb").string(),
               "SELECT CAST(substr(\"时间\", 6, 2) AS INTEGER), CAST(sum(\"课时\") AS INTEGER) FROM records "
               "WHERE \"时间\" BETWEEN ?1 AND ?2 GROUP BY 1",
               year, m.hours);
    return m;
}

void group_server(const std::string& sql, std::array<int64_t, 12>& months) {
    const int year = last_year();
    pg::Result r = OnServer::get().bare().exec(sql, {day_text(year, false), day_text(year, true)});
    if (!r) return;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        const int month = std::atoi(PQgetvalue(r.get(), i, 0));
        if (month >= 1 && month <= 12) months[static_cast<size_t>(month - 1)] = std::atoll(PQgetvalue(r.get(), i, 1));
    }
}

Months bare_server() {
    Months m;
    group_server("SELECT extract(month FROM \"打卡\")::int, count(*) FROM qinghe.\"打卡\" "
                 "WHERE \"打卡\" BETWEEN $1::timestamp AND $2::timestamp GROUP BY 1",
                 m.check_ins);
    group_server("SELECT extract(month FROM \"时间\")::int, trunc(sum(\"课时\"))::bigint FROM qinghe.\"充值\" "
                 "WHERE \"时间\" BETWEEN $1::timestamp AND $2::timestamp GROUP BY 1",
                 m.hours);
    return m;
}

constexpr double kGoal = 2.0;

void BM_Chart_MonthlyFigures(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::path(TenYears::get().file("打卡.edb")).parent_path();
    ChartWindow w(folder);
    run_pair(state, kGoal, [&] { return w.draw(); }, [&] { return bare_files(folder); });
    if (w.boxes() != 0) state.SkipWithError("the window showed a box");
}

void BM_PgChart_MonthlyFigures(benchmark::State& state) {
    if (!OnServer::get().ready()) return state.SkipWithError("no server");
    ChartWindow w(OnServer::get().desk_folder());
    run_pair(state, kGoal, [&] { return w.draw(); }, [&] { return bare_server(); });
    if (w.boxes() != 0) state.SkipWithError("the window showed a box");
}

BENCHMARK(BM_Chart_MonthlyFigures)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgChart_MonthlyFigures)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qinghe
