// qinghe-init run as a program: the files it creates, its refusal to overwrite, and
// the sample school of --demo.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "child_process.h"
#include "school_tally.h"
#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"
#include "store/core/text_forms.h"

namespace qinghe {
namespace {

using testing::TempFolder;

// The outcome of one run of the tool; a non-zero exit_code is a refusal, and errors holds the
// child's standard error for the failure messages.
struct InitRun {
    int exit_code = -1;
    std::string errors;  // standard error
};

// Starts the tool in a child process with args after the program path and waits for it; the tests
// compare the status with exit codes such as 0 and 2.
InitRun run_init(const std::vector<std::string>& args) {
    // argv borrows the buffers of args, so args must stay unchanged until the child has called
    // execv; the const_cast is only for execv's parameter type.
    std::vector<char*> argv{const_cast<char*>(QINGHE_INIT)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv reads the argument list up to a null pointer, so the list must end with one.
    argv.push_back(nullptr);
    const testing::ChildEnd end = testing::run_in_child([&] {
        execv(QINGHE_INIT, argv.data());
        // Reached only when execv fails. _exit leaves the forked copy without running this
        // process's destructors or exit handlers, and 127 sets a failed start apart from the codes
        // 0 and 2 that the tool is expected to return.
        _exit(127);
    });
    return {end.status, end.errors};
}

// Whole file as raw bytes, used to prove a file was left byte for byte; a file that cannot be
// opened gives an empty string.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    // Names only, in a set, so a comparison ignores listing order and catches any extra file such
    // as a leftover journal.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

const std::set<std::string> kRecordFiles = {"设置.edb", "学科.edb", "学生.edb", "充值.edb", "打卡.edb", "变更记录.edb"};

// Rows of one query on a file opened read-only with the plain SQLite API.
std::vector<std::vector<std::string>> query(const std::filesystem::path& file, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    // Opened read-only so a check cannot change the file under test; EXPECT rather than ASSERT
    // lets the function still return the rows it could read.
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // st stays null when prepare fails, so the loop is skipped and finalize gets a null statement,
    // which SQLite accepts.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const auto* text = sqlite3_column_text(st, c);
            // Every value is compared as SQLite's text form, and a NULL column becomes the word
            // NULL so it still fills a place in the row.
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

TEST(QingheInit, CreatesTheFiveRecordFilesInANewFolder) {
    TempFolder tmp;
    // Two folder levels that do not exist yet: the run must create the parents as well.
    const auto folder = tmp / "新建/数据";
    const InitRun run = run_init({folder.string()});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    // Nothing else beside them: no journal left over.
    EXPECT_EQ(names_in(folder), kRecordFiles);

    for (const RecordLayout* layout : all_layouts()) {
        const auto file = folder / std::string(layout->file_name);
        SCOPED_TRACE(file.string());
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        // The mask keeps only the permission bits, so the file type bits do not spoil the
        // comparison with owner read and write.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(looks_like_record_file(file.string()));

        std::vector<std::vector<std::string>> expected_fields;
        std::vector<std::vector<std::string>> expected_columns = {{"id"}, {"deleted"}};
        for (size_t i = 0; i < layout->fields.size(); ++i) {
            const FieldDef& f = layout->fields[i];
            // Positions count from 1, so the first field of a layout is expected as pos "1" with
            // its name and kind.
            expected_fields.push_back({std::to_string(i + 1), std::string(f.name), std::string(kind_name(f.kind))});
            expected_columns.push_back({std::string(f.name)});
        }
        EXPECT_EQ(query(file, "SELECT pos, name, kind FROM fields ORDER BY pos"), expected_fields);
        // The records table must list id and deleted first, then one column per field in layout
        // order; cid is the declared column order.
        EXPECT_EQ(query(file, "SELECT name FROM pragma_table_info('records') ORDER BY cid"), expected_columns);
        EXPECT_EQ(query(file, "PRAGMA application_id"),
                  (std::vector<std::vector<std::string>>{{std::to_string(kRecordFileApplicationId)}}));

        RecordStore store;
        ASSERT_TRUE(store.open_file(file.string()));
        // Only the settings layout starts with a record; every other file must be empty.
        EXPECT_EQ(store.record_count(), layout == &kSettingsLayout ? 1 : 0);
    }

    // The first settings record: all four feature buttons, no password, no login.
    RecordStore store;
    ASSERT_TRUE(store.open_file((folder / "设置.edb").string()));
    for (const char* feature : {"打卡", "充值", "管理", "查询"}) EXPECT_TRUE(store.read_bool(feature)) << feature;
    EXPECT_EQ(store.read_text("密码"), "");
    EXPECT_FALSE(store.read_bool("登陆"));
}

// One existing record file, whichever it is, makes the run refuse: named on standard
// error, left as it was, and none of the other four created.
TEST(QingheInit, RefusesWhenAnyRecordFileExists) {
    // Each file name is tried alone, both in a plain run and with --demo, each time in a fresh
    // folder.
    for (const std::string& existing : kRecordFiles) {
        for (const char* fill : {"", "--demo"}) {
            SCOPED_TRACE(existing + " " + fill);
            TempFolder folder;
            // Deliberately not a database, so the check is that the tool refuses on the name alone
            // and does not overwrite.
            const std::string content = "不是数据库，但也不能被覆盖";
            std::ofstream(folder / existing) << content;
            std::vector<std::string> args{folder.path().string()};
            // The empty fill adds no argument at all, so the plain run is the folder alone.
            if (*fill) args.push_back(fill);
            const InitRun run = run_init(args);
            EXPECT_NE(run.exit_code, 0);
            EXPECT_NE(run.errors.find(existing), std::string::npos) << run.errors;
            // The refusal must point to --missing as the way to create just the absent files.
            EXPECT_NE(run.errors.find("--missing"), std::string::npos) << run.errors;
            // Only the file placed by the test remains, so none of the others was created before
            // the refusal.
            EXPECT_EQ(names_in(folder.path()), std::set<std::string>{existing});
            EXPECT_EQ(file_bytes(folder / existing), content);
        }
    }
}

// --missing makes exactly the files that are missing, each empty (the settings file
// with its first record), and leaves every existing file byte for byte, whatever it
// holds, even a damaged one.
TEST(QingheInit, MissingCreatesOnlyWhatIsMissing) {
    TempFolder folder;
    // The --demo run fills the files with records, so keeping them byte for byte means something.
    ASSERT_EQ(run_init({folder.path().string(), "--demo"}).exit_code, 0);
    // Truncated and replaced with text, so 学生.edb is a damaged file that --missing must still
    // leave alone.
    std::ofstream(folder / "学生.edb", std::ios::trunc) << "损坏的文件";
    std::filesystem::remove(folder / "设置.edb");
    std::filesystem::remove(folder / "打卡.edb");
    std::map<std::string, std::string> before;
    // Snapshot of the three files that are neither removed nor expected to be touched.
    for (const char* name : {"学科.edb", "学生.edb", "充值.edb"}) before[name] = file_bytes(folder / name);

    const InitRun run = run_init({folder.path().string(), "--missing"});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(names_in(folder.path()), kRecordFiles);
    for (const auto& [name, bytes] : before) EXPECT_EQ(file_bytes(folder / name), bytes) << name;

    RecordStore store;
    ASSERT_TRUE(store.open_file((folder / "打卡.edb").string()));
    EXPECT_EQ(store.record_count(), 0);
    store.close_file();
    ASSERT_TRUE(store.open_file((folder / "设置.edb").string()));
    EXPECT_EQ(store.record_count(), 1);
    // The recreated settings file must carry the same first record as a new folder.
    EXPECT_TRUE(store.read_bool("打卡"));
    EXPECT_FALSE(store.read_bool("登陆"));
    store.close_file();

    // A second run finds nothing missing and changes nothing.
    const std::string settings = file_bytes(folder / "设置.edb");
    // Nothing is missing now, so a second --missing run must still succeed rather than refuse.
    EXPECT_EQ(run_init({folder.path().string(), "--missing"}).exit_code, 0);
    EXPECT_EQ(file_bytes(folder / "设置.edb"), settings);
    EXPECT_EQ(names_in(folder.path()), kRecordFiles);
}

TEST(QingheInit, SecondRunNamesAllFiveAndChangesNone) {
    TempFolder folder;
    ASSERT_EQ(run_init({folder.path().string(), "--demo"}).exit_code, 0);
    std::map<std::string, std::string> before;
    for (const auto& name : kRecordFiles) before[name] = file_bytes(folder / name);

    // Without --missing every file already exists, so every name must be reported.
    const InitRun run = run_init({folder.path().string()});
    EXPECT_NE(run.exit_code, 0);
    for (const auto& name : kRecordFiles) {
        EXPECT_NE(run.errors.find(name), std::string::npos) << name;
        EXPECT_EQ(file_bytes(folder / name), before[name]) << name;
    }
    EXPECT_EQ(names_in(folder.path()), kRecordFiles);
}

TEST(QingheInit, WrongArgumentsCreateNothing) {
    // Each case is an argument error: no folder, no folder before --demo, two folders, an unknown
    // option, or --missing together with --demo.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--demo"},
        {"A", "B"},
        {"A", "--demo", "--large"},
        {"A", "--missing", "--demo"},
        {"A", "--big"},
    };
    for (const auto& args : cases) {
        TempFolder folder;
        std::vector<std::string> in_folder;
        // Non-option arguments are placed inside the test folder, so any folder the tool wrongly
        // created would show up in names_in; {"A", "B"} becomes folder/A and folder/B.
        for (const auto& a : args) in_folder.push_back(a.starts_with("-") ? a : (folder / a).string());
        const InitRun run = run_init(in_folder);
        // Exit code 2 marks an argument error, set apart from the refusal of an existing file.
        EXPECT_EQ(run.exit_code, 2) << ::testing::PrintToString(args);
        EXPECT_TRUE(names_in(folder.path()).empty()) << ::testing::PrintToString(args);
    }
}

TEST(QingheInit, DemoSchoolIsConsistent) {
    TempFolder folder;
    // Midnight of the day the run starts; the lower bound for check-ins is six days before it, so
    // a week is seven calendar days counting today.
    const DateTime started = date_part(current_datetime());
    const InitRun run = run_init({folder.path().string(), "--demo"});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(names_in(folder.path()), kRecordFiles);
    // Taken after the run, so no check-in can be stamped later than this.
    const DateTime finished = current_datetime();

    // Students numbered from 10001, each with a name, a school and a phone.
    std::map<double, std::pair<std::string, std::string>> students;  // number -> name, sex
    RecordStore store;
    ASSERT_TRUE(store.open_file((folder / "学生.edb").string()));
    const int64_t student_count = store.record_count();
    EXPECT_GE(student_count, 10);
    for (int64_t i = 0; i < student_count; ++i, store.skip()) {
        // Numbers follow file order: the first record is 10001 and the tenth is 10010.
        EXPECT_EQ(store.read_number("学号"), 10001 + i);
        EXPECT_FALSE(store.read_text("姓名").empty());
        EXPECT_FALSE(store.read_text("学校").empty());
        EXPECT_EQ(store.read_text("电话").size(), 11u);
        // 性别 is a bool in 学生.edb but text in 打卡.edb, so true is mapped to 男 to compare the two.
        students[store.read_number("学号")] = {store.read_text("姓名"), store.read_bool("性别") ? "男" : "女"};
    }
    store.close_file();

    std::set<std::string> subjects;
    ASSERT_TRUE(store.open_file((folder / "学科.edb").string()));
    for (int64_t i = 0, n = store.record_count(); i < n; ++i, store.skip()) subjects.insert(store.read_text("学科"));
    store.close_file();
    EXPECT_TRUE(subjects.contains("一年级英语"));
    EXPECT_TRUE(subjects.contains("三年级数学期末冲刺班"));

    // Check-ins: a week ending today, copying a real student and subject.
    ASSERT_TRUE(store.open_file((folder / "打卡.edb").string()));
    const int64_t check_ins = store.record_count();
    EXPECT_GT(check_ins, 20);
    // Starting at datetime_min lets the first check-in pass the order check.
    DateTime previous = datetime_min(), last = datetime_min();
    for (int64_t i = 0; i < check_ins; ++i, store.skip()) {
        const DateTime t = store.read_datetime("打卡");
        EXPECT_LE(previous, t) << "file order is time order";
        EXPECT_GE(t, DateTime{started.seconds - 6 * 86400});
        EXPECT_LE(t, finished);
        previous = last = t;
        const auto student = students.find(store.read_number("学号"));
        // ASSERT stops the test because the next lines dereference the found student.
        ASSERT_NE(student, students.end());
        EXPECT_EQ(store.read_text("姓名"), student->second.first);
        EXPECT_EQ(store.read_text("性别"), student->second.second);
        EXPECT_TRUE(subjects.contains(store.read_text("学科")));
    }
    store.close_file();
    // The latest check-in falls on the start date or later; a run that crosses midnight still
    // passes.
    EXPECT_GE(date_part(last), started);

    const testing::Tallies tallies = testing::read_tallies(folder.path());
    testing::expect_consistent(tallies);
    // Somebody has used up all their hours of a subject, as happens in a real week.
    EXPECT_TRUE(std::any_of(tallies.begin(), tallies.end(),
                            [](const auto& t) { return t.second.hours > 0 && t.second.used == t.second.hours; }));
}

}  // namespace
}  // namespace qinghe
