// The query window on ten years of data: each of its nine searches, its click handler
// with real widgets up to the laid-out list, beside the bare query that returns the
// same rows (the paint of one screenful is reported apart, as paint_ms); and the
// memory a list of all 1,000,000 check-ins holds. Goal: at most 2x the bare query;
// under 250 bytes a row. The searches run on the SQLite files (BM_Query_*) and on the
// data set copied to a PostgreSQL server, beside bare libpq queries on that server
// (BM_PgQuery_*).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench_support.h"
#include "pg_server.h"
#include "query/query_window.h"
#include "store/core/text_forms.h"
#include "ui/clock.h"
#include "ui/dialogs.h"
#include "ui/loaded_settings.h"
#include "ui/report_list.h"

namespace qinghe {
namespace {

// The query window open on a data folder, which is the working directory meanwhile.
class OpenWindow {
public:
    explicit OpenWindow(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
        window_ = new QueryWindow(context_);
        window_->setParent(windows_.main_window(), Qt::Window);
        window_->created();
        window_->show();
        QCoreApplication::processEvents();
    }
    ~OpenWindow() {
        delete window_;
        std::filesystem::current_path(previous_);
    }
    QueryWindow* operator->() const { return window_; }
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

std::filesystem::path data_folder() { return std::filesystem::path(TenYears::get().file("打卡.edb")).parent_path(); }

// What both sides give: the number of rows and the texts of the first and the last,
// "序号" left out.
struct Digest {
    int64_t rows = 0;
    std::vector<std::string> first, last;
    bool operator==(const Digest&) const = default;
};

// Lays out every row now, rather than when the platform's update timer fires, so
// that the list is filled when the clock stops. The first paint is left out: it
// costs the same for any list that fills the view (see paint_ms).
Digest settle(ReportList* list) {
    list->doItemsLayout();
    Digest d;
    d.rows = list->row_count();
    if (d.rows == 0) return d;
    const int columns = list->report_model()->columnCount();
    for (int c = 1; c < columns; ++c) {
        d.first.push_back(list->cell(0, c).toStdString());
        d.last.push_back(list->cell(list->row_count() - 1, c).toStdString());
    }
    return d;
}

Digest search(QPushButton* button, ReportList* list) {
    button->click();
    return settle(list);
}

// Paints what the list shows, a few times, after the measured runs: the cost of
// drawing one screenful of rows, the same whatever the search.
void report_paint(benchmark::State& state, ReportList* list) {
    using clock = std::chrono::steady_clock;
    constexpr int kPaints = 5;
    const auto start = clock::now();
    for (int i = 0; i < kPaints; ++i) list->viewport()->repaint();
    state.counters["paint_ms"] = std::chrono::duration<double, std::milli>(clock::now() - start).count() / kPaints;
}

// ---- bare SQLite ---------------------------------------------------------------------

DateTime stored_datetime(const unsigned char* s) {
    auto num = [&](int at, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) v = v * 10 + (s[at + i] - '0');
        return v;
    };
    return make_datetime(num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2), num(17, 2));
}

enum class Col { Number, Text, Time, Whole, Left };

// One row's columns as read, kept in buffers that are reused from row to row.
struct RawRow {
    std::vector<std::string> text;
    std::vector<double> number;

    void read(sqlite3_stmt* st, int n) {
        text.resize(static_cast<size_t>(n));
        number.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(st, i) == SQLITE_TEXT) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                text[static_cast<size_t>(i)].assign(p, static_cast<size_t>(sqlite3_column_bytes(st, i)));
            } else {
                number[static_cast<size_t>(i)] = sqlite3_column_double(st, i);
            }
        }
    }

    // The cell texts as the list shows them; `cols` names the columns in list order (a
    // Left column is computed from the two before it and is not selected).
    std::vector<std::string> texts(const std::vector<Col>& cols) const {
        std::vector<std::string> cells;
        for (size_t i = 0; i < cols.size(); ++i) {
            switch (cols[i]) {
                case Col::Number: cells.push_back(number_to_text(number[i])); break;
                case Col::Text: cells.push_back(text[i]); break;
                case Col::Time:
                    cells.push_back(datetime_to_text(
                        stored_datetime(reinterpret_cast<const unsigned char*>(text[i].c_str()))));
                    break;
                case Col::Whole: cells.push_back(number_to_text(static_cast<int32_t>(number[i]))); break;
                case Col::Left: cells.push_back(number_to_text(number[i - 2] - number[i - 1])); break;
            }
        }
        return cells;
    }
};

// The same reading from a server's result: a text cell as it is, a number cell parsed.
void read_server_row(RawRow& row, PGresult* r, int at, const std::vector<Col>& cols) {
    const int n = PQnfields(r);
    row.text.resize(static_cast<size_t>(n));
    row.number.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const char* v = PQgetvalue(r, at, i);
        const Col c = static_cast<size_t>(i) < cols.size() ? cols[static_cast<size_t>(i)] : Col::Left;
        if (c == Col::Number || c == Col::Whole)
            row.number[static_cast<size_t>(i)] = std::strtod(v, nullptr);
        else if (c != Col::Left)
            row.text[static_cast<size_t>(i)].assign(v, static_cast<size_t>(PQgetlength(r, at, i)));
    }
}

// The query on the server through libpq, every column of every row read.
Digest bare_server_query(const std::string& sql, const std::vector<pg::Param>& params, const std::vector<Col>& cols) {
    Digest d;
    pg::Result r = OnServer::get().bare().exec(sql, params);
    if (!r) return d;
    RawRow row;
    const int n = PQntuples(r.get());
    for (int i = 0; i < n; ++i) {
        read_server_row(row, r.get(), i, cols);
        if (d.rows++ == 0) d.first = row.texts(cols);
    }
    if (d.rows > 0) d.last = row.texts(cols);
    return d;
}

// Runs the query and reads every column of every row; the first and last rows are
// turned into texts.
template <class Bind>
Digest bare_query(const std::string& path, const std::string& sql, const std::vector<Col>& cols, Bind&& bind) {
    Digest d;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return d;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        bind(st);
        const int n = sqlite3_column_count(st);
        RawRow row;
        while (sqlite3_step(st) == SQLITE_ROW) {
            row.read(st, n);
            if (d.rows++ == 0) d.first = row.texts(cols);
        }
        if (d.rows > 0) d.last = row.texts(cols);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return d;
}

const std::vector<Col> kCheckInCols = {Col::Number, Col::Text, Col::Text, Col::Text, Col::Time};
const std::vector<Col> kRechargeCols = {Col::Number, Col::Text, Col::Text, Col::Text, Col::Number, Col::Time};
const std::vector<Col> kBalanceCols = {Col::Whole, Col::Text, Col::Text, Col::Text, Col::Whole, Col::Whole, Col::Left};

const char* const kCheckInSelect = "SELECT \"学号\", \"姓名\", \"性别\", \"学科\", \"打卡\" FROM records ";
const char* const kRechargeSelect = "SELECT \"学号\", \"姓名\", \"性别\", \"学科\", \"课时\", \"时间\" FROM records ";
// One row per subject and number in the order of its first record, name and sex from
// that record (SQLite takes bare columns from the row that gives min(id)).
const char* const kBalanceSelect =
    "SELECT CAST(\"学号\" AS INTEGER), \"姓名\", \"性别\", \"学科\", sum(\"课时\"), sum(\"已用\"), min(id) "
    "FROM records ";
const char* const kBalanceGroup = " GROUP BY \"学科\", \"学号\" ORDER BY min(id)";

// The same on the server, whose tables are named after the files. The server has no
// bare columns beside an aggregate: name and sex are taken from the first record.
const char* const kServerCheckInSelect = "SELECT \"学号\", \"姓名\", \"性别\", \"学科\", \"打卡\" FROM qinghe.\"打卡\" ";
const char* const kServerRechargeSelect =
    "SELECT \"学号\", \"姓名\", \"性别\", \"学科\", \"课时\", \"时间\" FROM qinghe.\"充值\" ";
const char* const kServerBalanceSelect =
    "SELECT trunc(\"学号\")::bigint, (array_agg(\"姓名\" ORDER BY id))[1], (array_agg(\"性别\" ORDER BY id))[1], "
    "\"学科\", sum(\"课时\"), sum(\"已用\"), min(id) FROM qinghe.\"充值\" ";

// Where the window runs: a data folder of SQLite files, or one whose connection file
// names the server. The bare query reads the same place.
struct Source {
    std::filesystem::path folder;
    bool server = false;
};

Source files_source(std::filesystem::path folder) { return {std::move(folder), false}; }
Source server_source() { return {OnServer::get().desk_folder(), true}; }

// One search's bare query in both forms: on the record file (bound by `bind`) and on
// the server (with `params`).
struct Bare {
    const char* file;
    std::string sql;
    std::function<void(sqlite3_stmt*)> bind;
    std::string server_sql;
    std::vector<pg::Param> params;
};

// ---- arguments ---------------------------------------------------------------------

struct Arguments {
    double number = 0;
    std::string name;
    std::string subject;
    DateTime first_day, last_day;  // one year up to today
    std::string from, to;          // as stored: first day 00:00:00, last day 23:59:59
};

const Arguments& arguments() {
    static const Arguments args = [] {
        Arguments a;
        const sample::School& school = TenYears::get().school();
        if (school.check_ins.empty()) return a;
        const TypicalSearch typical = typical_search(school, school.recharges);
        const sample::Student& median = school.students[typical.student];
        a.number = median.number;
        a.name = median.name;
        a.subject = school.subjects[typical.subject];
        const DateTime today = date_part(current_datetime());
        a.first_day = DateTime{today.seconds - 364 * 86400LL};
        a.last_day = today;
        const CivilTime f = to_civil(a.first_day), l = to_civil(a.last_day);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 00:00:00", f.year, f.month, f.day);
        a.from = buf;
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d 23:59:59", l.year, l.month, l.day);
        a.to = buf;
        return a;
    }();
    return args;
}

QDate qdate(DateTime t) {
    const CivilTime c = to_civil(t);
    return QDate(c.year, c.month, c.day);
}

void bind_number(sqlite3_stmt* st) {
    sqlite3_bind_double(st, 1, arguments().number - 1e-7);
    sqlite3_bind_double(st, 2, arguments().number + 1e-7);
}

void bind_text(sqlite3_stmt* st, const std::string& text) {
    sqlite3_bind_text(st, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

void bind_days(sqlite3_stmt* st) {
    sqlite3_bind_text(st, 1, arguments().from.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, arguments().to.c_str(), -1, SQLITE_STATIC);
}

std::vector<pg::Param> number_params() {
    char low[48], high[48];
    std::snprintf(low, sizeof low, "%.9f", arguments().number - 1e-7);
    std::snprintf(high, sizeof high, "%.9f", arguments().number + 1e-7);
    return {std::string(low), std::string(high)};
}

std::vector<pg::Param> day_params() { return {arguments().from, arguments().to}; }

constexpr double kGoal = 2.0;

// Times the search behind `button`, which fills `list`, against the bare query
// giving the same rows where the window reads them; then the paint of one screenful.
void time_search(benchmark::State& state, QPushButton* button, ReportList* list, const Source& source,
                 const Bare& bare, const std::vector<Col>& cols) {
    const std::string file = (source.folder / bare.file).string();
    run_pair(
        state, kGoal, [&] { return search(button, list); },
        [&] {
            return source.server ? bare_server_query(bare.server_sql, bare.params, cols)
                                 : bare_query(file, bare.sql, cols, bare.bind);
        });
    report_paint(state, list);
}

// ---- 打卡记录 ------------------------------------------------------------------------

void check_ins_by_number(benchmark::State& state, const Source& source) {
    OpenWindow w(source.folder);
    w->编辑框学号->setText(QString::fromStdString(number_to_text(arguments().number)));
    time_search(state, w->按钮打卡学号, w->超级列表框打卡, source,
                {"打卡.edb", std::string(kCheckInSelect) + "WHERE \"学号\" BETWEEN ?1 AND ?2 ORDER BY id", bind_number,
                 std::string(kServerCheckInSelect) + "WHERE \"学号\" BETWEEN $1::float8 AND $2::float8 ORDER BY id",
                 number_params()},
                kCheckInCols);
}

void check_ins_by_name(benchmark::State& state, const Source& source, const std::string& name) {
    OpenWindow w(source.folder);
    w->编辑框姓名->setText(QString::fromStdString(name));
    time_search(state, w->按钮打卡姓名, w->超级列表框打卡, source,
                {"打卡.edb", std::string(kCheckInSelect) + "WHERE instr(\"姓名\", ?1) > 0 ORDER BY id",
                 [&](sqlite3_stmt* st) { bind_text(st, name); },
                 std::string(kServerCheckInSelect) + "WHERE strpos(\"姓名\", $1) > 0 ORDER BY id", {name}},
                kCheckInCols);
}

void check_ins_of_a_year(benchmark::State& state, const Source& source) {
    OpenWindow w(source.folder);
    w->日期框1->setDate(qdate(arguments().first_day));
    w->日期框2->setDate(qdate(arguments().last_day));
    time_search(state, w->按钮打卡时间, w->超级列表框打卡, source,
                {"打卡.edb", std::string(kCheckInSelect) + "WHERE \"打卡\" BETWEEN ?1 AND ?2 ORDER BY id", bind_days,
                 std::string(kServerCheckInSelect) + "WHERE \"打卡\" BETWEEN $1::timestamp AND $2::timestamp ORDER BY id",
                 day_params()},
                kCheckInCols);
}

void BM_Query_CheckInsByNumber(benchmark::State& state) { check_ins_by_number(state, files_source(data_folder())); }
void BM_Query_CheckInsByName(benchmark::State& state) {
    check_ins_by_name(state, files_source(data_folder()), arguments().name);
}
void BM_Query_CheckInsOfAYear(benchmark::State& state) { check_ins_of_a_year(state, files_source(data_folder())); }

// A name search that lists every check-in: every name holds the character 同.
const std::string kEvery = "同";

// A copy of 打卡.edb in which every name holds 同.
class EveryNameFolder {
public:
    static EveryNameFolder& get() {
        static EveryNameFolder folder;
        return folder;
    }
    bool ready() const { return ready_; }
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    EveryNameFolder() {
        if (!TenYears::get().ready() || !folder_.made()) return;
        std::error_code ec;
        for (const char* file : {"打卡.edb", "学科.edb"})
            std::filesystem::copy_file(TenYears::get().file(file), path() / file, ec);
        if (ec) return;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((path() / "打卡.edb").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            ready_ = sqlite3_exec(db, "UPDATE records SET \"姓名\" = '同' || \"姓名\"", nullptr, nullptr, nullptr) ==
                     SQLITE_OK;
        sqlite3_close(db);
    }
    TempFolder folder_{"qinghe-query-bench"};
    bool ready_ = false;
};

void BM_Query_EveryCheckIn(benchmark::State& state) {
    if (!EveryNameFolder::get().ready()) return state.SkipWithError("no copy of 打卡.edb");
    check_ins_by_name(state, files_source(EveryNameFolder::get().path()), kEvery);
}

// Resident memory in bytes, from /proc/self/statm.
int64_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Peak resident memory since the last reset, from /proc/self/status.
int64_t peak_resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}

void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The list of every check-in: bytes a row above the process's size before the search,
// once the list is laid out and painted, and at the peak during the search.
void BM_Query_EveryCheckInMemory(benchmark::State& state) {
    if (!EveryNameFolder::get().ready()) return state.SkipWithError("no copy of 打卡.edb");
    double held = 0, peak = 0, rows = 0;
    for (auto _ : state) {
        OpenWindow w(EveryNameFolder::get().path());
        w->编辑框姓名->setText(QString::fromUtf8("同"));
        // Freed memory handed back first, so that the search cannot hide in it.
        malloc_trim(0);
        const int64_t before = resident_bytes();
        reset_peak_resident();
        const Digest d = search(w->按钮打卡姓名, w->超级列表框打卡);
        w->超级列表框打卡->viewport()->repaint();
        const int64_t after = resident_bytes(), top = peak_resident_bytes();
        rows = static_cast<double>(d.rows);
        held = static_cast<double>(after - before) / rows;
        peak = static_cast<double>(top - before) / rows;
    }
    state.counters["rows"] = rows;
    state.counters["bytes_per_row"] = held;
    state.counters["peak_bytes_per_row"] = peak;
    state.counters["goal"] = 250;
    state.SetLabel(held <= 250 ? "meets goal" : "MISSES goal");
}

// ---- 充值记录 ------------------------------------------------------------------------

void recharges_by_number(benchmark::State& state, const Source& source) {
    OpenWindow w(source.folder);
    w->选择夹1->setCurrentIndex(1);
    w->编辑框充值学号->setText(QString::fromStdString(number_to_text(arguments().number)));
    time_search(state, w->按钮充值学号, w->超级列表框充值, source,
                {"充值.edb", std::string(kRechargeSelect) + "WHERE \"学号\" BETWEEN ?1 AND ?2 ORDER BY id", bind_number,
                 std::string(kServerRechargeSelect) + "WHERE \"学号\" BETWEEN $1::float8 AND $2::float8 ORDER BY id",
                 number_params()},
                kRechargeCols);
}

void recharges_by_name(benchmark::State& state, const Source& source) {
    OpenWindow w(source.folder);
    w->选择夹1->setCurrentIndex(1);
    w->编辑框充值姓名->setText(QString::fromStdString(arguments().name));
    time_search(state, w->按钮充值姓名, w->超级列表框充值, source,
                {"充值.edb", std::string(kRechargeSelect) + "WHERE instr(\"姓名\", ?1) > 0 ORDER BY id",
                 [](sqlite3_stmt* st) { bind_text(st, arguments().name); },
                 std::string(kServerRechargeSelect) + "WHERE strpos(\"姓名\", $1) > 0 ORDER BY id", {arguments().name}},
                kRechargeCols);
}

void recharges_of_a_year(benchmark::State& state, const Source& source) {
    OpenWindow w(source.folder);
    w->选择夹1->setCurrentIndex(1);
    w->日期框4->setDate(qdate(arguments().first_day));
    w->日期框3->setDate(qdate(arguments().last_day));
    time_search(state, w->按钮充值时间, w->超级列表框充值, source,
                {"充值.edb", std::string(kRechargeSelect) + "WHERE \"时间\" BETWEEN ?1 AND ?2 ORDER BY id", bind_days,
                 std::string(kServerRechargeSelect) + "WHERE \"时间\" BETWEEN $1::timestamp AND $2::timestamp ORDER BY id",
                 day_params()},
                kRechargeCols);
}

void BM_Query_RechargesByNumber(benchmark::State& state) { recharges_by_number(state, files_source(data_folder())); }
void BM_Query_RechargesByName(benchmark::State& state) { recharges_by_name(state, files_source(data_folder())); }
void BM_Query_RechargesOfAYear(benchmark::State& state) { recharges_of_a_year(state, files_source(data_folder())); }

// ---- 学科查询 ------------------------------------------------------------------------

void balances_of_subject(benchmark::State& state, const Source& source) {
    OpenWindow w(source.folder);
    w->选择夹1->setCurrentIndex(2);
    w->组合框学科查询->setCurrentIndex(w->组合框学科查询->findText(QString::fromStdString(arguments().subject)));
    time_search(state, w->按钮学科查询, w->超级列表框学科, source,
                {"充值.edb", std::string(kBalanceSelect) + "WHERE \"学科\" = ?1" + kBalanceGroup,
                 [](sqlite3_stmt* st) { bind_text(st, arguments().subject); },
                 std::string(kServerBalanceSelect) + "WHERE \"学科\" = $1" + kBalanceGroup, {arguments().subject}},
                kBalanceCols);
}

void balances_of_keyword(benchmark::State& state, const Source& source) {
    OpenWindow w(source.folder);
    w->选择夹1->setCurrentIndex(2);
    // The median student's surname: a keyword that finds many students.
    const std::string keyword = arguments().name.substr(0, 3);
    w->编辑框学科姓名->setText(QString::fromStdString(keyword));
    time_search(state, w->按钮学科姓名, w->超级列表框学科, source,
                {"充值.edb",
                 std::string(kBalanceSelect) +
                     "WHERE instr(CAST(CAST(\"学号\" AS INTEGER) AS TEXT), ?1) > 0 OR instr(\"姓名\", ?1) > 0" +
                     kBalanceGroup,
                 [&](sqlite3_stmt* st) { bind_text(st, keyword); },
                 std::string(kServerBalanceSelect) +
                     "WHERE strpos(trunc(\"学号\")::bigint::text, $1) > 0 OR strpos(\"姓名\", $1) > 0" + kBalanceGroup,
                 {keyword}},
                kBalanceCols);
}

void BM_Query_BalancesOfSubject(benchmark::State& state) { balances_of_subject(state, files_source(data_folder())); }
void BM_Query_BalancesOfKeyword(benchmark::State& state) { balances_of_keyword(state, files_source(data_folder())); }

// ---- the same searches on the server -------------------------------------------------

// Runs `search` on the server's data folder, or skips when there is no server.
template <class Search>
void on_server(benchmark::State& state, Search&& search) {
    if (!OnServer::get().ready()) return state.SkipWithError("no server");
    search(state, server_source());
}

void BM_PgQuery_CheckInsByNumber(benchmark::State& state) { on_server(state, check_ins_by_number); }
void BM_PgQuery_CheckInsByName(benchmark::State& state) {
    on_server(state, [](benchmark::State& s, const Source& source) { check_ins_by_name(s, source, arguments().name); });
}
void BM_PgQuery_CheckInsOfAYear(benchmark::State& state) { on_server(state, check_ins_of_a_year); }

// Every name on the server holds 同 while this runs, and is given back after: the
// other benchmarks on the server read the data set as copied.
void BM_PgQuery_EveryCheckIn(benchmark::State& state) {
    if (!OnServer::get().ready()) return state.SkipWithError("no server");
    pg::Connection& bare = OnServer::get().bare();
    if (!bare.run("UPDATE qinghe.\"打卡\" SET \"姓名\" = $1 || \"姓名\"", {kEvery}))
        return state.SkipWithError(("cannot mark the names: " + bare.problem()).c_str());
    bare.run("VACUUM ANALYZE qinghe.\"打卡\"");
    check_ins_by_name(state, server_source(), kEvery);
    if (!bare.run("UPDATE qinghe.\"打卡\" SET \"姓名\" = substr(\"姓名\", 2) WHERE left(\"姓名\", 1) = $1", {kEvery}) ||
        !bare.run("VACUUM ANALYZE qinghe.\"打卡\""))
        state.SkipWithError(("cannot give the names back: " + bare.problem()).c_str());
}

void BM_PgQuery_RechargesByNumber(benchmark::State& state) { on_server(state, recharges_by_number); }
void BM_PgQuery_RechargesByName(benchmark::State& state) { on_server(state, recharges_by_name); }
void BM_PgQuery_RechargesOfAYear(benchmark::State& state) { on_server(state, recharges_of_a_year); }
void BM_PgQuery_BalancesOfSubject(benchmark::State& state) { on_server(state, balances_of_subject); }
void BM_PgQuery_BalancesOfKeyword(benchmark::State& state) { on_server(state, balances_of_keyword); }

BENCHMARK(BM_Query_CheckInsByNumber)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query_CheckInsByName)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query_CheckInsOfAYear)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query_EveryCheckIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Query_EveryCheckInMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Query_RechargesByNumber)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query_RechargesByName)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query_RechargesOfAYear)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query_BalancesOfSubject)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query_BalancesOfKeyword)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgQuery_CheckInsByNumber)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgQuery_CheckInsByName)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgQuery_CheckInsOfAYear)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgQuery_EveryCheckIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PgQuery_RechargesByNumber)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgQuery_RechargesByName)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgQuery_RechargesOfAYear)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgQuery_BalancesOfSubject)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PgQuery_BalancesOfKeyword)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qinghe
