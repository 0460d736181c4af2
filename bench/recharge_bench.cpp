// The recharge window on ten years of data, its own handlers with real widgets:
// - a click on a student (its lookup in 学生.edb and the balances over ~100,000
//   recharges) against the bare query that returns that student's recharge rows,
//   goal 2x, and its balances part alone (show_subject_balances), goal 2x;
// - filling the list of 5,000 students against a bare scan of 学生.edb, goal 1.5x.
// All only read the data set. Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench_support.h"
#include "recharge/recharge_window.h"
#include "ui/clock.h"
#include "ui/dialogs.h"
#include "ui/loaded_settings.h"
#include "ui/report_list.h"

namespace qinghe {
namespace {

// No box may show up while measuring; one that does spoils the figures.
class NoDialogs final : public Dialogs {
public:
    int shown = 0;
    void error(const QString&) override { ++shown; }
    void warning(const QString&) override { ++shown; }
    void information(const QString&) override { ++shown; }
    bool question(const QString&) override { return ++shown, false; }
    std::optional<QString> input(const InputRequest&) override { return ++shown, std::nullopt; }
    std::optional<QString> save_file(const SaveFileRequest&) override { return ++shown, std::nullopt; }
};

class OneMainWindow final : public WindowDirectory {
public:
    OneMainWindow() : main_(std::make_unique<QWidget>()) { main_->setGeometry(0, 0, 800, 120); }
    FeatureWindow* open_window(Feature) const override { return nullptr; }
    QWidget* main_window() const override { return main_.get(); }
    void close_main_window() override {}

private:
    std::unique_ptr<QWidget> main_;
};

// The window opened on the data set's folder, which is the working directory while
// it lives, as the program's data folder is.
class OpenWindow {
public:
    OpenWindow() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(std::filesystem::path(TenYears::get().file("学生.edb")).parent_path());
        window_ = new RechargeWindow(context_);
        window_->setParent(windows_.main_window(), Qt::Window);
        window_->created();
        window_->show();
        QCoreApplication::processEvents();
    }
    ~OpenWindow() {
        delete window_;
        std::filesystem::current_path(previous_);
    }
    RechargeWindow& operator*() const { return *window_; }
    RechargeWindow* operator->() const { return window_; }
    int boxes() const { return dialogs_.shown; }

private:
    // The application comes before the first widget.
    bool application_ = (ensure_offscreen_application(), true);
    std::filesystem::path previous_;
    NoDialogs dialogs_;
    SystemClock clock_;
    LoadedSettings settings_;
    OneMainWindow windows_;
    AppContext context_{dialogs_, clock_, settings_, windows_};
    RechargeWindow* window_ = nullptr;
};

sqlite3* open_bare(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

std::string column_string(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, col)));
}

// ---- a click on a student ----------------------------------------------------------

struct Balances {
    int64_t rows = 0;  // subjects
    double hours = 0, used = 0;
    bool operator==(const Balances&) const = default;
};

// The student with the median number of recharges, and its row in the full list.
int median_student_row() {
    const sample::School& school = TenYears::get().school();
    return static_cast<int>(typical_search(school, school.recharges).student);
}

// The student's recharge rows, each read into its values, summed per subject.
Balances bare_student_recharges(const std::string& path, double number) {
    Balances b;
    sqlite3* db = open_bare(path);
    if (!db) return b;
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT \"学号\", \"学科\", \"课时\", \"已用\" FROM records WHERE \"学号\" BETWEEN ?1 AND ?2 ORDER BY id";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_double(st, 1, number - 1e-7);
        sqlite3_bind_double(st, 2, number + 1e-7);
        std::map<std::string, int> subjects;
        while (sqlite3_step(st) == SQLITE_ROW) {
            (void)sqlite3_column_double(st, 0);
            subjects.emplace(column_string(st, 1), 0);
            b.hours += sqlite3_column_double(st, 2);
            b.used += sqlite3_column_double(st, 3);
        }
        b.rows = static_cast<int64_t>(subjects.size());
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return b;
}

void BM_RechargeClickStudent(benchmark::State& state) {
    if (!TenYears::get().ready()) {
        state.SkipWithError("no data set");
        return;
    }
    OpenWindow window;
    ReportList* list = window->超级列表框学生;
    const int row = median_student_row();
    const double number = text_to_number(list->cell(row, 1).toStdString());
    const std::string recharges = TenYears::get().file("充值.edb");
    run_pair(
        state, 2.0,
        [&] {
            // What the left click runs: the row is selected, then the handler.
            list->set_selected_row(row);
            emit list->row_clicked(row);
            Balances b;
            b.rows = window->超级列表框学科->row_count();
            b.hours = text_to_number(window->标签总计->text().toStdString());
            b.used = text_to_number(window->标签已用->text().toStdString());
            list->set_selected_row(-1);
            return b;
        },
        [&] { return bare_student_recharges(recharges, number); });
    if (window.boxes() != 0) state.SkipWithError("a message box was shown");
}
BENCHMARK(BM_RechargeClickStudent)->UseManualTime()->Unit(benchmark::kMillisecond);

// The balances part of the click alone, for the student the click has shown.
void BM_RechargeShowBalances(benchmark::State& state) {
    if (!TenYears::get().ready()) {
        state.SkipWithError("no data set");
        return;
    }
    OpenWindow window;
    ReportList* list = window->超级列表框学生;
    const int row = median_student_row();
    list->set_selected_row(row);
    emit list->row_clicked(row);
    const double number = text_to_number(window->标签学号->text().toStdString());
    const std::string recharges = TenYears::get().file("充值.edb");
    run_pair(
        state, 2.0,
        [&] {
            window->show_subject_balances();
            Balances b;
            b.rows = window->超级列表框学科->row_count();
            b.hours = text_to_number(window->标签总计->text().toStdString());
            b.used = text_to_number(window->标签已用->text().toStdString());
            return b;
        },
        [&] { return bare_student_recharges(recharges, number); });
    if (window.boxes() != 0) state.SkipWithError("a message box was shown");
}
BENCHMARK(BM_RechargeShowBalances)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the student list ------------------------------------------------------------------

struct StudentList {
    int64_t rows = 0;
    std::string last_number, last_name;
    bool operator==(const StudentList&) const = default;
};

StudentList bare_student_scan(const std::string& path) {
    StudentList l;
    sqlite3* db = open_bare(path);
    if (!db) return l;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT \"学号\", \"姓名\" FROM records ORDER BY id", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++l.rows;
            l.last_number = std::to_string(sqlite3_column_int64(st, 0));
            l.last_name = column_string(st, 1);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return l;
}

void BM_RechargeStudentList(benchmark::State& state) {
    if (!TenYears::get().ready()) {
        state.SkipWithError("no data set");
        return;
    }
    OpenWindow window;
    const std::string students = TenYears::get().file("学生.edb");
    run_pair(
        state, 1.5,
        [&] {
            window->fill_recharge_student_list();
            ReportList* list = window->超级列表框学生;
            StudentList l;
            l.rows = list->row_count();
            l.last_number = list->cell(list->row_count() - 1, 1).toStdString();
            l.last_name = list->cell(list->row_count() - 1, 2).toStdString();
            return l;
        },
        [&] { return bare_student_scan(students); });
    if (window.boxes() != 0) state.SkipWithError("a message box was shown");
}
BENCHMARK(BM_RechargeStudentList)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qinghe
