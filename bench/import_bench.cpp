// A school moving in: 5,000 students with three subjects each (15,000 rows) checked
// and imported, beside one bare transaction that inserts the same 5,000 students and
// 15,000 recharges, on empty schools of record files and on a PostgreSQL server (the
// one QINGHE_BENCH_PG names, whose user may create databases, or else a throwaway one
// on a Unix socket). Each iteration imports into a new school; making it is not timed.
// The goal: the import within twice the bare transaction. How long reading the rows
// from an .xlsx file takes is reported beside it.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "import/import_check.h"
#include "import/register_state.h"
#include "import/sheet_file.h"
#include "sample_data/data_folder_setup.h"
#include "store/opening_import.h"
#include "store/pg/connection.h"
#include "store/pg/connection_file.h"
#include "store/record_store.h"
#include "store/school_copy.h"
#include "store/sqlite/schema.h"

namespace qinghe {
namespace {

using clock_type = std::chrono::steady_clock;

// Each of the 5,000 students gives one row per subject, so the sheet holds 1 + 3 × 5,000 = 15,001
// rows with its header.
constexpr int kStudents = 5000;
// The order here fixes the order of each student's three rows. FileSchool and ImportServer insert
// the same three as the empty school's subjects, so the import finds every subject it reads.
const char* const kSubjects[] = {"英语", "数学", "语文"};
// Both benchmarks compare the sum of the store times divided by the sum of the bare times against
// this, and set the label from the result.
constexpr double kGoal = 2.0;

// The school's sheet: one row per student and subject, as a school keeps it.
SheetRows school_sheet() {
    SheetRows sheet;
    // The header row comes first; match_columns reads the mapping from it, and every later index
    // into the rows counts it as row 0.
    sheet.rows.push_back({"姓名", "性别", "学校", "电话", "学科", "剩余课时"});
    // Student 7, for example, gets the name 学生7, 女 (7 is odd), school 第7中学 and phone "138" +
    // "10000007". Its three subjects get 10 + (7 + k) % 30, so 17, 18 and 19 hours. Hours always
    // fall between 10 and 39.
    for (int s = 0; s < kStudents; ++s)
        for (int k = 0; k < 3; ++k)
            sheet.rows.push_back({"学生" + std::to_string(s), s % 2 ? "女" : "男", "第" + std::to_string(s % 9) + "中学",
                                  "138" + std::to_string(10000000 + s), kSubjects[k], std::to_string(10 + (s + k) % 30)});
    return sheet;
}

const SheetRows& sheet() {
    // A function-local static is built once, on the first call, and is then shared by every
    // benchmark in the file.
    static const SheetRows rows = school_sheet();
    return rows;
}

// The one timestamp of the run. Both the store's plan and the record-file bare insert stamp it,
// and the server copy writes the same time as literal text.
const DateTime kAt = make_datetime(2026, 9, 1, 8, 0, 0);

// The rows the bare transaction inserts: the students numbered from 10001, the recharges.
std::vector<StudentRecord> bare_students() {
    std::vector<StudentRecord> out;
    for (int s = 0; s < kStudents; ++s) {
        // Row 1 + 3s is student s's first subject row. Student 2, for example, is row 7; rows 8
        // and 9 repeat its details with other subjects.
        const SheetRow& r = sheet().rows[static_cast<size_t>(1 + 3 * s)];
        // The student is male when the sheet says 男, and the remark is left empty.
        out.push_back({10001 + s, r[0], r[1] == "男", r[2], r[3], ""});
    }
    return out;
}
std::vector<RechargeRecord> bare_recharges() {
    std::vector<RechargeRecord> out;
    for (size_t i = 1; i < sheet().rows.size(); ++i) {
        const SheetRow& r = sheet().rows[i];
        // (i − 1) / 3 maps rows 1–3 to student number 10001 and rows 4–6 to 10002. The hours are
        // parsed from the last column, and used hours start at 0.
        out.push_back({static_cast<double>(10001 + (i - 1) / 3), r[0], r[1], kAt, r[4], std::stod(r[5]), 0});
    }
    return out;
}

// The import as the window makes it: the register read, every row checked, the plan written.
bool import_school(size_t& written) {
    // This is an out parameter for read_register_state and is not examined here.
    const RecordLayout* missing = nullptr;
    std::unique_ptr<RegisterState> state = read_register_state(missing);
    if (!state) return false;
    ColumnMapping mapping = match_columns(sheet().rows.front());
    ImportCheck check = check_import(sheet(), mapping, *state, false);
    state.reset();
    if (!check.ok()) return false;
    // Stamping the plan with kAt gives the store the same recharge time as the bare side.
    check.plan.at = kAt;
    const OpeningImportDone done = import_opening_plan(check.plan);
    // This sum is what the "rows" counter reports, taken from the last store run.
    written = done.students_added + done.balances_added;
    // Only an Imported result counts as success, even when rows were added.
    return done.result == OpeningImportDone::Result::Imported;
}

// An empty school of record files with the three subjects: the working directory.
class FileSchool {
public:
    // The record files are made in the temporary folder, and the working directory then moves
    // there. Unqualified names such as "学科.edb", and the later "学生.edb", resolve inside the new
    // school. The directory changes even when creating the files failed; the chained && keeps that
    // failure in ok_.
    FileSchool() : folder_("qinghe-bench-import") {
        std::string error;
        ok_ = sample::create_record_files(folder_.path(), error);
        back_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
        RecordStore store;
        ok_ = ok_ && store.open_file("学科.edb");
        for (const char* s : kSubjects) ok_ = ok_ && store.add_record({Value::text(s)});
        store.close_file();
    }
    // Members are destroyed after this body, so the previous directory is restored before folder_
    // removes the folder.
    ~FileSchool() { std::filesystem::current_path(back_); }
    bool ok() const { return ok_; }

private:
    // folder_ is declared first, so it exists before the constructor body uses its path.
    TempFolder folder_;
    std::filesystem::path back_;
    bool ok_ = false;
};

// The call rebinds a prepared insert for one row: the id at ?1 and the values from ?2 on, each by
// its kind. It then steps the statement once and succeeds only on SQLITE_DONE.
bool bind_all(sqlite3_stmt* st, const std::vector<Value>& values, int64_t id) {
    // Resetting lets one prepared statement be reused for every row; old bindings are overwritten
    // below.
    sqlite3_reset(st);
    bool ok = sqlite3_bind_int64(st, 1, id) == SQLITE_OK;
    for (size_t i = 0; ok && i < values.size(); ++i) {
        const Value& v = values[i];
        // Value i goes to parameter i + 2 because ?1 holds the id.
        const int at = static_cast<int>(i) + 2;
        switch (v.kind()) {
            case Kind::Text: ok = sqlite3_bind_text(st, at, v.as_text().data(), static_cast<int>(v.as_text().size()), SQLITE_TRANSIENT) == SQLITE_OK; break;
            case Kind::Boolean: ok = sqlite3_bind_int(st, at, v.as_bool()) == SQLITE_OK; break;
            case Kind::DateTime: {
                const CivilTime c = to_civil(v.as_datetime());
                char text[32];
                // kAt, for example, is rendered as "2026-09-01 08:00:00". SQLITE_TRANSIENT makes
                // SQLite copy the text, since this buffer ends with the block.
                std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                              c.minute, c.second);
                ok = sqlite3_bind_text(st, at, text, -1, SQLITE_TRANSIENT) == SQLITE_OK;
                break;
            }
            case Kind::Number: ok = sqlite3_bind_double(st, at, v.as_real()) == SQLITE_OK; break;
            // Any other kind is bound as a whole number.
            default: ok = sqlite3_bind_int64(st, at, v.as_whole()) == SQLITE_OK;
        }
    }
    return ok && sqlite3_step(st) == SQLITE_DONE;
}

// The same rows in one transaction over 学生.edb and 充值.edb, with the files' own
// durability settings, and nothing checked.
bool bare_file_insert(const std::vector<StudentRecord>& students, const std::vector<RechargeRecord>& recharges) {
    sqlite3* db = nullptr;
    // The file is opened in the working directory that FileSchool set. Without SQLITE_OPEN_CREATE,
    // a missing file makes the open fail.
    bool ok = sqlite3_open_v2("学生.edb", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    // The lambda reads ok by reference, so after the first failure every later statement, COMMIT
    // included, is skipped.
    const auto run = [&](const char* sql) { return ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
    ok = run("PRAGMA synchronous=EXTRA") && run("PRAGMA journal_mode=DELETE") &&
         run("ATTACH DATABASE '充值.edb' AS r") && run("PRAGMA r.synchronous=EXTRA") &&
         run("PRAGMA r.journal_mode=DELETE") && run("BEGIN IMMEDIATE");
    sqlite3_stmt* s = nullptr;
    sqlite3_stmt* r = nullptr;
    // The deleted column is written as a literal 0. The student insert takes the id plus six
    // values; the recharge insert takes the id plus seven.
    ok = ok &&
         sqlite3_prepare_v2(db, "INSERT INTO main.records(id, deleted, 学号, 姓名, 性别, 学校, 电话, 备注) VALUES(?1, 0, ?2, ?3, ?4, ?5, ?6, ?7)", -1, &s, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT INTO r.records(id, deleted, 学号, 姓名, 性别, 时间, 学科, 课时, 已用) VALUES(?1, 0, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", -1, &r, nullptr) == SQLITE_OK;
    // Ids start at 1 in each table because the school's tables are empty.
    int64_t id = 1;
    for (const StudentRecord& st : students) ok = ok && bind_all(s, st.values(), id++);
    id = 1;
    for (const RechargeRecord& rc : recharges) ok = ok && bind_all(r, rc.values(), id++);
    sqlite3_finalize(s);
    sqlite3_finalize(r);
    // COMMIT runs only if every insert succeeded, because run checks ok first.
    ok = run("COMMIT");
    sqlite3_close(db);
    return ok;
}

// Each iteration runs both sides, each on a fresh FileSchool made outside the timed span. The
// order alternates: the store goes first in even iterations and the bare insert in odd ones. Only
// the store's time becomes the iteration time, while both are summed for the counters.
void BM_Import_RecordFiles(benchmark::State& state) {
    const std::vector<StudentRecord> students = bare_students();
    const std::vector<RechargeRecord> recharges = bare_recharges();
    double store_s = 0, bare_s = 0;
    size_t written = 0;
    bool bare_first = false;
    for (auto _ : state) {
        double store_t = 0, bare_t = 0;
        for (int side = 0; side < 2; ++side) {
            // With bare_first false, side 0 gives (true == false), so the store runs first.
            const bool bare = (side == 0) == bare_first;
            // The school lives for one side only, so the second side starts again from empty files
            // and the first side's directory is restored between them.
            FileSchool school;
            if (!school.ok()) return state.SkipWithError("no school");
            const auto t0 = clock_type::now();
            const bool ok = bare ? bare_file_insert(students, recharges) : import_school(written);
            const double t = std::chrono::duration<double>(clock_type::now() - t0).count();
            if (!ok) return state.SkipWithError(bare ? "the bare insert failed" : "the import failed");
            (bare ? bare_t : store_t) = t;
        }
        bare_first = !bare_first;
        store_s += store_t;
        bare_s += bare_t;
        state.SetIterationTime(store_t);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(written);
    state.counters["store_ms"] = store_s / n * 1e3;
    state.counters["bare_ms"] = bare_s / n * 1e3;
    // The ratio divides total by total, so a slow outlier counts by its share of the whole time.
    state.counters["ratio"] = store_s / bare_s;
    state.counters["goal"] = kGoal;
    state.SetLabel(store_s / bare_s <= kGoal ? "meets goal" : "MISSES goal");
}

// A server of its own for the imports: each iteration's school is a new database.
class ImportServer {
public:
    static ImportServer& get() {
        // The server is made on the first call and torn down when the program exits.
        static ImportServer s;
        return s;
    }
    // The constructor returns early on any failure and leaves the connection string empty, which
    // this reports as not ok.
    bool ok() const { return !conninfo_.empty(); }
    // A new database with the school's empty tables and the three subjects; its connection string.
    std::string new_school() {
        // The process id and the counter keep names apart across runs and iterations; process
        // 4242, for example, makes qinghe_import_4242_0, then _1.
        const std::string name = "qinghe_import_" + std::to_string(::getpid()) + "_" + std::to_string(n_++);
        // The admin connection goes to the postgres database, because the new database does not
        // exist yet.
        pg::Connection admin(conninfo_ + " dbname=postgres");
        admin.check_version = false;
        if (!admin.ready() || !admin.run("CREATE DATABASE " + name)) return {};
        const std::string school = conninfo_ + " dbname=" + name;
        std::string error;
        if (!create_school_on_server(school, error)) return {};
        pg::Connection c(school);
        for (const char* s : kSubjects)
            if (!c.ready() || !c.run("INSERT INTO qinghe.\"学科\"(id, deleted, \"学科\") SELECT coalesce(max(id), 0) + 1, false, $1 FROM qinghe.\"学科\"", {std::string(s)}))
                return {};
        // Only databases made in full are recorded, and those are dropped at exit.
        made_.push_back(name);
        return school;
    }
    ~ImportServer() {
        // Pooled connections are closed first. WITH (FORCE) then ends any that still hold a
        // database.
        pg::drop_idle_connections();
        {
            pg::Connection admin(conninfo_ + " dbname=postgres");
            admin.check_version = false;
            if (admin.ready())
                for (const std::string& name : made_) admin.run("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        }
        // state_ is set only when this process started its own server.
        if (!state_.empty()) {
            const std::string cmd = "cd / && " + std::string(QINGHE_PG_SERVER_SCRIPT) + " stop " + state_;
            if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not stop the benchmark server\n");
        }
    }

private:
    ImportServer() {
        std::string conninfo;
        // A given QINGHE_BENCH_PG takes precedence, and no server is started.
        if (const char* given = std::getenv("QINGHE_BENCH_PG")) {
            conninfo = given;
        } else {
            // mkstemp replaces the X's in place, so the template must be a writable array. The
            // empty file it makes is where the script writes its connection string.
            char path[] = "/tmp/qinghe-pg-import-XXXXXX";
            const int fd = ::mkstemp(path);
            if (fd < 0) return;
            ::close(fd);
            state_ = path;
            const std::string cmd = "cd / && " + std::string(QINGHE_PG_SERVER_SCRIPT) + " start " + state_;
            if (std::system(cmd.c_str()) != 0) return;
            std::ifstream in(state_);
            // Only the first line of the file is read as the connection string.
            std::getline(in, conninfo);
        }
        // The databases are made beside the one named.
        const size_t at = conninfo.find(" dbname=");
        // "host=/tmp port=5433 dbname=x", for example, becomes "host=/tmp port=5433", so
        // new_school can append its own dbname. A string that begins with dbname= has no leading
        // space and is kept whole.
        conninfo_ = at == std::string::npos ? conninfo : conninfo.substr(0, at);
    }
    std::string conninfo_;
    std::string state_;
    std::vector<std::string> made_;
    int n_ = 0;
};

// The call escapes for COPY's text format: backslash, tab, newline and carriage return become
// two-character sequences. "a<tab>b", for example, is appended as a, backslash, t, b.
void copy_field(std::string& line, const std::string& text) {
    for (const char c : text) {
        if (c == '\\') line += "\\\\";
        else if (c == '\t') line += "\\t";
        else if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else line += c;
    }
}

bool copy_rows(PGconn* conn, const std::string& sql, const std::string& lines) {
    // All the lines are sent in one PQputCopyData after the server has accepted COPY. The final
    // status decides success.
    PGresult* start = PQexec(conn, sql.c_str());
    const bool in = PQresultStatus(start) == PGRES_COPY_IN;
    PQclear(start);
    if (!in) return false;
    bool ok = PQputCopyData(conn, lines.data(), static_cast<int>(lines.size())) == 1 && PQputCopyEnd(conn, nullptr) == 1;
    PGresult* end = PQgetResult(conn);
    ok = ok && PQresultStatus(end) == PGRES_COMMAND_OK;
    PQclear(end);
    while (PGresult* more = PQgetResult(conn)) PQclear(more);
    return ok;
}

// The same rows copied into the two tables in one transaction, nothing checked or read.
bool bare_server_insert(const std::string& school, const std::vector<StudentRecord>& students,
                        const std::vector<RechargeRecord>& recharges) {
    PGconn* conn = PQconnectdb(school.c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    const auto run = [&](const char* sql) {
        PGresult* r = PQexec(conn, sql);
        const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        return done;
    };
    ok = ok && run("BEGIN");
    std::string lines;
    int64_t id = 1;
    for (const StudentRecord& s : students) {
        // Student 0, for example, gives "1⇥f⇥10001⇥学生0⇥t⇥第0中学⇥13810000000⇥" and a newline; the
        // empty last field is the remark.
        lines += std::to_string(id++) + "\tf\t" + std::to_string(s.学号) + "\t";
        copy_field(lines, s.姓名);
        lines += s.性别 ? "\tt\t" : "\tf\t";
        copy_field(lines, s.学校);
        lines += '\t';
        copy_field(lines, s.电话);
        lines += "\t\n";
    }
    ok = ok && copy_rows(conn, "COPY qinghe.\"学生\"(id, deleted, \"学号\", \"姓名\", \"性别\", \"学校\", \"电话\", \"备注\") FROM STDIN", lines);
    lines.clear();
    id = 1;
    for (const RechargeRecord& r : recharges) {
        // The cast prints 10001 rather than to_string(double)'s "10001.000000".
        lines += std::to_string(id++) + "\tf\t" + std::to_string(static_cast<int64_t>(r.学号)) + "\t";
        copy_field(lines, r.姓名);
        lines += '\t';
        copy_field(lines, r.性别);
        // This is the same time as kAt, written as text.
        lines += "\t2026-09-01 08:00:00\t";
        copy_field(lines, r.学科);
        // The hours are whole numbers from the sheet, so truncation loses nothing.
        lines += "\t" + std::to_string(static_cast<int64_t>(r.课时)) + "\t0\n";
    }
    ok = ok && copy_rows(conn, "COPY qinghe.\"充值\"(id, deleted, \"学号\", \"姓名\", \"性别\", \"时间\", \"学科\", \"课时\", \"已用\") FROM STDIN", lines);
    ok = ok && run("COMMIT");
    PQfinish(conn);
    return ok;
}

// This runs like the record-file benchmark, except each side gets a new server database. It also
// gets a desk folder whose connection file names that database, so import_school's store reaches
// the server through the working directory.
void BM_Import_Server(benchmark::State& state) {
    ImportServer& server = ImportServer::get();
    if (!server.ok()) return state.SkipWithError("no server");
    const std::vector<StudentRecord> students = bare_students();
    const std::vector<RechargeRecord> recharges = bare_recharges();
    double store_s = 0, bare_s = 0;
    size_t written = 0;
    bool bare_first = false;
    for (auto _ : state) {
        double store_t = 0, bare_t = 0;
        for (int side = 0; side < 2; ++side) {
            const bool bare = (side == 0) == bare_first;
            const std::string school = server.new_school();
            if (school.empty()) return state.SkipWithError("no school on the server");
            FileSchool desk;  // a data folder whose connection file names the school
            std::string error;
            // "." is the working directory, which the FileSchool desk above has just set.
            if (!write_connection_file(".", school, error)) return state.SkipWithError("no connection file");
            const auto t0 = clock_type::now();
            const bool ok = bare ? bare_server_insert(school, students, recharges) : import_school(written);
            const double t = std::chrono::duration<double>(clock_type::now() - t0).count();
            if (!ok) return state.SkipWithError(bare ? "the bare copy failed" : "the import failed");
            (bare ? bare_t : store_t) = t;
            // Pooled connections are closed after the timed span, so closing them is never
            // counted.
            pg::drop_idle_connections();
        }
        bare_first = !bare_first;
        store_s += store_t;
        bare_s += bare_t;
        state.SetIterationTime(store_t);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(written);
    state.counters["store_ms"] = store_s / n * 1e3;
    state.counters["bare_ms"] = bare_s / n * 1e3;
    state.counters["ratio"] = store_s / bare_s;
    state.counters["goal"] = kGoal;
    state.SetLabel(store_s / bare_s <= kGoal ? "meets goal" : "MISSES goal");
}

// Reading the same 15,000 rows from an .xlsx, for what it adds in the window.
void BM_Import_ReadXlsx(benchmark::State& state) {
    TempFolder folder("qinghe-bench-xlsx");
    const std::string path = (folder.path() / "学生.xlsx").string();
    // The workbook is written once, untimed, with every cell as text, numbers included. Only
    // read_sheet_file runs in the loop.
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (size_t r = 0; r < sheet().rows.size(); ++r)
        for (size_t c = 0; c < sheet().rows[r].size(); ++c)
            worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), sheet().rows[r][c].c_str(), nullptr);
    if (workbook_close(wb) != LXW_NO_ERROR) return state.SkipWithError("no workbook");
    for (auto _ : state) {
        SheetRows rows;
        std::string error;
        if (!read_sheet_file(path, rows, error)) return state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(rows);
    }
}

// The import benchmarks report the manual store time with fixed iteration counts. Reading the
// .xlsx uses wall time and lets the library choose the iteration count.
BENCHMARK(BM_Import_RecordFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Import_Server)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Import_ReadXlsx)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qinghe
