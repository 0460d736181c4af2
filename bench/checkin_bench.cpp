// The check-in window on the ten-year data set, with real widgets on the offscreen
// platform:
// - starting a class (the roster of the busiest subject, its status refresh and
//   counters) against the bare query of that subject's recharge rows: goal 2x;
// - a double-click check-in, from the handler to the refreshed row (the joint commit
//   of both files, the box, the refresh of the day's check-ins) against one bare
//   durable two-file commit of the same two changes: goal 3x;
// - a scanned check-in (the number's digits and Enter) against the same commit: goal
//   1.5x, and one key of finding a row by typing into the roster: under 1 ms.
// Both work on copies of the record files, so that the shared data set stays as it is.
// The roster is measured on the data set copied to a PostgreSQL server too, beside the
// bare libpq query of the same rows on that server.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <unordered_set>

#include "bench_support.h"
#include "pg_server.h"
#include "checkin/checkin_window.h"
#include "ui/clock.h"
#include "ui/dialogs.h"
#include "ui/loaded_settings.h"
#include "ui/report_list.h"

namespace qinghe {
namespace {

// Copies of record files of the data set in a folder of their own, which is the
// working directory while it lives (the window opens its files there).
class CopiedFiles {
public:
    explicit CopiedFiles(std::initializer_list<const char*> names) {
        if (!folder_.made()) return;
        std::error_code ec;
        for (const char* name : names) {
            std::filesystem::copy_file(TenYears::get().file(name), folder_.path() / name, ec);
            if (ec) return;
        }
        previous_ = std::filesystem::current_path(ec);
        std::filesystem::current_path(folder_.path(), ec);
        ready_ = !ec;
    }
    ~CopiedFiles() {
        std::error_code ec;
        if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
    }
    bool ready() const { return ready_; }
    std::string file(const char* name) const { return (folder_.path() / name).string(); }

private:
    TempFolder folder_{"qinghe-checkin-bench"};
    std::filesystem::path previous_;
    bool ready_ = false;
};

// The subject with the most recharge records: the longest roster.
std::string busiest_subject() {
    const sample::School& school = TenYears::get().school();
    std::vector<int> per_subject(school.subjects.size());
    for (const sample::Recharge& r : school.recharges) ++per_subject[static_cast<size_t>(r.subject)];
    return school.subjects[static_cast<size_t>(std::max_element(per_subject.begin(), per_subject.end()) -
                                               per_subject.begin())];
}

struct Roster {
    std::vector<int> numbers;
    size_t rows = 0;
    bool operator==(const Roster& o) const { return numbers == o.numbers; }
};

// The window, opened as the toolbar opens it, on the files of the working directory.
struct OpenWindow {
    CountingDialogs dialogs;
    FixedClock clock{current_datetime()};
    LoadedSettings settings;
    StandInWindows windows;
    AppContext context{dialogs, clock, settings, windows};
    std::unique_ptr<CheckInWindow> window;

    OpenWindow() {
        window = std::make_unique<CheckInWindow>(context);
        window->created();
        window->show();
        QCoreApplication::processEvents();
    }
    bool pick(const std::string& subject) {
        const int index = window->组合框学科->findText(QString::fromStdString(subject));
        window->组合框学科->setCurrentIndex(index);
        return index >= 0;
    }
    Roster shown_roster() const {
        Roster r;
        for (int row = 0; row < window->超级列表框上课->row_count(); ++row)
            r.numbers.push_back(window->超级列表框上课->cell(row, CheckInWindow::kNumber).toInt());
        r.rows = r.numbers.size();
        return r;
    }
};

// The subject's recharge rows with the plain SQLite API, and the roster made of them.
Roster bare_roster(const std::string& path, const std::string& subject) {
    Roster r;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db,
                           "SELECT \"学号\", \"姓名\", \"性别\", \"课时\", \"已用\" FROM records WHERE \"学科\" = ?1 "
                           "ORDER BY id",
                           -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, subject.data(), static_cast<int>(subject.size()), SQLITE_STATIC);
        std::unordered_set<int> listed;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const double number = sqlite3_column_double(st, 0);
            const std::string name(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            const std::string sex(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            if (sqlite3_column_double(st, 4) - sqlite3_column_double(st, 3) < -1e-7 &&
                listed.insert(static_cast<int>(number)).second)
                r.numbers.push_back(static_cast<int>(number));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    r.rows = r.numbers.size();
    return r;
}

void BM_CheckIn_StartClass(benchmark::State& state) {
    if (!TenYears::get().ready()) return state.SkipWithError("no data set");
    CopiedFiles files({"学科.edb", "充值.edb", "打卡.edb"});
    if (!files.ready()) return state.SkipWithError("cannot copy the record files");
    OpenWindow open;
    const std::string subject = busiest_subject();
    if (!open.pick(subject)) return state.SkipWithError("subject not in the picker");
    const std::string recharges = files.file("充值.edb");
    run_pair(
        state, 2.0,
        [&] {
            open.window->按钮上课->click();
            return open.shown_roster();
        },
        [&] { return bare_roster(recharges, subject); });
    if (open.dialogs.errors > 0) state.SkipWithError("the window showed an error box");
}

struct Done {
    size_t rows = 0;
    bool operator==(const Done& o) const { return rows == o.rows; }
};

// One durable commit over the three files: the check-in record, the raised 已用 and
// the ledger's entry.
Done bare_joint_commit(const std::string& check_ins, const std::string& recharges, double number,
                       const std::string& subject, int64_t recharge_id) {
    const std::string ledger = std::filesystem::path(check_ins).replace_filename("变更记录.edb").string();
    Done d;
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* attach = nullptr;
    sqlite3_stmt* attach_ledger = nullptr;
    sqlite3_stmt* entry = nullptr;
    bool ok = sqlite3_open_v2(check_ins.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS r", -1, &attach, nullptr) == SQLITE_OK &&
              sqlite3_bind_text(attach, 1, recharges.c_str(), -1, SQLITE_STATIC) == SQLITE_OK &&
              sqlite3_step(attach) == SQLITE_DONE &&
              sqlite3_exec(db, "PRAGMA r.synchronous=EXTRA", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS l", -1, &attach_ledger, nullptr) == SQLITE_OK &&
              sqlite3_bind_text(attach_ledger, 1, ledger.c_str(), -1, SQLITE_STATIC) == SQLITE_OK &&
              sqlite3_step(attach_ledger) == SQLITE_DONE &&
              sqlite3_exec(db, "PRAGMA l.synchronous=EXTRA", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db,
                                 "INSERT INTO l.records(id, deleted, \"时间\", \"桌台\", \"动作\", \"学号\", "
                                 "\"姓名\", \"学科\", \"课时\", \"余额\", \"充值记录\", \"打卡记录\", \"原因\") "
                                 "VALUES((SELECT coalesce(max(id), 0) + 1 FROM l.records), 0, '2030-01-01 09:00:00', "
                                 "'前台', '打卡', ?1, '学生', ?2, -1, 9, ?3, (SELECT max(id) FROM main.records), '')",
                                 -1, &entry, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db,
                                 "INSERT INTO main.records(id, deleted, \"学号\", \"姓名\", \"性别\", \"学科\", "
                                 "\"打卡\") VALUES((SELECT coalesce(max(id), 0) + 1 FROM main.records), 0, ?1, "
                                 "'学生', '男', ?2, ?3)",
                                 -1, &insert, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "UPDATE r.records SET \"已用\" = \"已用\" + 1 WHERE id = ?1", -1, &update,
                                 nullptr) == SQLITE_OK;
    if (ok) {
        const std::string at = "2030-01-01 09:00:00";
        sqlite3_bind_double(insert, 1, number);
        sqlite3_bind_text(insert, 2, subject.data(), static_cast<int>(subject.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, at.data(), static_cast<int>(at.size()), SQLITE_STATIC);
        sqlite3_bind_int64(update, 1, recharge_id);
        sqlite3_bind_double(entry, 1, number);
        sqlite3_bind_text(entry, 2, subject.data(), static_cast<int>(subject.size()), SQLITE_STATIC);
        sqlite3_bind_int64(entry, 3, recharge_id);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_step(update) == SQLITE_DONE &&
             sqlite3_step(entry) == SQLITE_DONE;
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    sqlite3_finalize(entry);
    sqlite3_finalize(attach);
    sqlite3_finalize(attach_ledger);
    if (ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) d.rows = 1;
    sqlite3_close(db);
    return d;
}

void BM_CheckIn_DoubleClick(benchmark::State& state) {
    if (!TenYears::get().ready()) return state.SkipWithError("no data set");
    // The bare commit writes to copies of its own, so that its check-ins never mark
    // a row of the window's roster.
    CopiedFiles bare_files({"充值.edb", "打卡.edb", "变更记录.edb"});
    CopiedFiles files({"学科.edb", "充值.edb", "打卡.edb", "变更记录.edb"});
    if (!files.ready() || !bare_files.ready()) return state.SkipWithError("cannot copy the record files");
    OpenWindow open;
    const std::string subject = busiest_subject();
    if (!open.pick(subject)) return state.SkipWithError("subject not in the picker");
    open.window->按钮上课->click();
    ReportList* roster = open.window->超级列表框上课;
    int next_row = 0;
    const std::string bare_check_ins = bare_files.file("打卡.edb");
    const std::string bare_recharges = bare_files.file("充值.edb");
    run_pair(
        state, 3.0,
        [&] {
            while (next_row < roster->row_count() && !roster->cell(next_row, CheckInWindow::kStatus).isEmpty())
                ++next_row;
            Done d;
            if (next_row >= roster->row_count()) return d;
            roster->set_selected_row(next_row);
            emit roster->row_double_clicked(next_row);
            d.rows = roster->cell(next_row, CheckInWindow::kStatus).isEmpty() ? 0 : 1;
            return d;
        },
        [&] { return bare_joint_commit(bare_check_ins, bare_recharges, 1, subject, 1 + next_row); });
    state.counters["roster"] = roster->row_count();
    if (open.dialogs.errors > 0) state.SkipWithError("the window showed an error box");
}

// A key as the keyboard or a scanner sends it to the focused roster.
void press(QWidget* to, Qt::Key key, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &event);
}

void type_number(QWidget* to, const QString& digits) {
    for (const QChar digit : digits) press(to, Qt::Key(Qt::Key_0 + digit.digitValue()), QString(digit));
}

// A scanned check-in: the student's number in digits and Enter, through the find in
// the roster and the check-in a double-click makes, against the same bare commit:
// goal 1.5x.
void BM_CheckIn_Scanned(benchmark::State& state) {
    if (!TenYears::get().ready()) return state.SkipWithError("no data set");
    CopiedFiles bare_files({"充值.edb", "打卡.edb", "变更记录.edb"});
    CopiedFiles files({"学科.edb", "充值.edb", "打卡.edb", "变更记录.edb"});
    if (!files.ready() || !bare_files.ready()) return state.SkipWithError("cannot copy the record files");
    OpenWindow open;
    const std::string subject = busiest_subject();
    if (!open.pick(subject)) return state.SkipWithError("subject not in the picker");
    open.window->按钮上课->click();
    ReportList* roster = open.window->超级列表框上课;
    int next_row = 0;
    const std::string bare_check_ins = bare_files.file("打卡.edb");
    const std::string bare_recharges = bare_files.file("充值.edb");
    run_pair(
        state, 1.5,
        [&] {
            while (next_row < roster->row_count() && !roster->cell(next_row, CheckInWindow::kStatus).isEmpty())
                ++next_row;
            Done d;
            if (next_row >= roster->row_count()) return d;
            type_number(roster, roster->cell(next_row, CheckInWindow::kNumber));
            press(roster, Qt::Key_Return);
            d.rows = roster->cell(next_row, CheckInWindow::kStatus).isEmpty() ? 0 : 1;
            return d;
        },
        [&] { return bare_joint_commit(bare_check_ins, bare_recharges, 1, subject, 1 + next_row); });
    state.counters["roster"] = roster->row_count();
    if (open.dialogs.errors > 0) state.SkipWithError("the window showed an error box");
}

// Finding a student by typing his number into the roster, the time of one key: goal
// under 1 ms. The rows are taken from the end, where a find tries every row first.
void BM_CheckIn_FindByTyping(benchmark::State& state) {
    if (!TenYears::get().ready()) return state.SkipWithError("no data set");
    CopiedFiles files({"学科.edb", "充值.edb", "打卡.edb"});
    if (!files.ready()) return state.SkipWithError("cannot copy the record files");
    OpenWindow open;
    if (!open.pick(busiest_subject())) return state.SkipWithError("subject not in the picker");
    open.window->按钮上课->click();
    ReportList* roster = open.window->超级列表框上课;
    const int rows = roster->row_count();
    if (rows == 0) return state.SkipWithError("empty roster");
    using clock = std::chrono::steady_clock;
    int row = rows - 1;
    double slowest = 0, total = 0;
    int64_t keys = 0;
    for (auto _ : state) {
        const QString number = roster->cell(row, CheckInWindow::kNumber);
        const auto t0 = clock::now();
        type_number(roster, number);
        const double took = std::chrono::duration<double>(clock::now() - t0).count();
        state.SetIterationTime(took / number.size());
        slowest = std::max(slowest, took / number.size());
        total += took;
        keys += number.size();
        if (roster->cell(roster->selected_row(), CheckInWindow::kNumber) != number)
            return state.SkipWithError("typing did not find the row");
        press(roster, Qt::Key_Escape);
        row = row == 0 ? rows - 1 : row - 1;
    }
    state.counters["roster"] = rows;
    state.counters["slowest_key_ms"] = slowest * 1e3;
    state.counters["keys"] = static_cast<double>(keys);
    const double mean = keys > 0 ? total / static_cast<double>(keys) : 0;
    state.counters["key_ms"] = mean * 1e3;
    state.SetLabel(mean < 1e-3 ? "meets goal" : "MISSES goal");
}

// The working directory changed to `folder` while this lives.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) {
        std::error_code ec;
        previous_ = std::filesystem::current_path(ec);
        std::filesystem::current_path(folder, ec);
        ready_ = !ec;
    }
    ~InFolder() {
        std::error_code ec;
        if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
    }
    bool ready() const { return ready_; }

private:
    std::filesystem::path previous_;
    bool ready_ = false;
};

// The subject's recharge rows read from the server, and the roster made of them.
Roster bare_server_roster(const std::string& subject) {
    Roster r;
    pg::Result res = OnServer::get().bare().exec(
        "SELECT \"学号\", \"姓名\", \"性别\", \"课时\", \"已用\" FROM qinghe.\"充值\" WHERE \"学科\" = $1 ORDER BY id",
        {subject});
    if (!res) return r;
    std::unordered_set<int> listed;
    for (int i = 0, n = PQntuples(res.get()); i < n; ++i) {
        const double number = std::strtod(PQgetvalue(res.get(), i, 0), nullptr);
        const std::string name(PQgetvalue(res.get(), i, 1));
        const std::string sex(PQgetvalue(res.get(), i, 2));
        const double hours = std::strtod(PQgetvalue(res.get(), i, 3), nullptr);
        const double used = std::strtod(PQgetvalue(res.get(), i, 4), nullptr);
        if (used - hours < -1e-7 && listed.insert(static_cast<int>(number)).second)
            r.numbers.push_back(static_cast<int>(number));
    }
    r.rows = r.numbers.size();
    return r;
}

// Starting a class on the server's data folder. Reads only: the roster and the day's
// check-ins.
void BM_PgCheckIn_Roster(benchmark::State& state) {
    if (!OnServer::get().ready()) return state.SkipWithError("no server");
    InFolder folder(OnServer::get().desk_folder());
    if (!folder.ready()) return state.SkipWithError("cannot enter the server's data folder");
    OpenWindow open;
    const std::string subject = busiest_subject();
    if (!open.pick(subject)) return state.SkipWithError("subject not in the picker");
    run_pair(
        state, 2.0,
        [&] {
            open.window->按钮上课->click();
            return open.shown_roster();
        },
        [&] { return bare_server_roster(subject); });
    if (open.dialogs.errors > 0) state.SkipWithError("the window showed an error box");
}

BENCHMARK(BM_CheckIn_StartClass)->UseManualTime()->Unit(benchmark::kMillisecond);
// Each iteration checks in one more student of the roster.
BENCHMARK(BM_CheckIn_DoubleClick)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckIn_Scanned)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckIn_FindByTyping)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgCheckIn_Roster)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qinghe
