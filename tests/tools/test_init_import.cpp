// qinghe-init DIR --import FILE: a school's spreadsheet into a new or an existing data
// folder, with the window's checks; any bad row is printed and nothing is written.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "sheet_files.h"
#include "temp_folder.h"

namespace qinghe {
namespace {

using testing::TempFolder;

// Besides the exit code and standard error, the import tests also check the summary the tool
// prints to standard output.
struct InitRun {
    int exit_code = -1;
    std::string output;  // standard output
    std::string errors;  // standard error
};

InitRun run_init(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(QINGHE_INIT)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Standard output goes to a file beside the child's standard error.
    char path[] = "/tmp/qinghe-init-out-XXXXXX";
    // mkstemp fills in the X characters of path and opens the file; the forked child inherits the
    // descriptor.
    const int out = ::mkstemp(path);
    const testing::ChildEnd end = testing::run_in_child([&] {
        ::dup2(out, 1);
        // After dup2 the child's standard output writes to the temporary file, and it stays in
        // place across execv.
        execv(QINGHE_INIT, argv.data());
        _exit(127);
    });
    std::string output;
    std::ifstream in(path);
    // A NUL delimiter reads the whole file in one call, since the tool's text output holds no NUL
    // byte.
    std::getline(in, output, '\0');
    ::close(out);
    ::unlink(path);
    // The file is read only after the child has ended, then closed and unlinked so nothing is left
    // in /tmp.
    return {end.status, output, end.errors};
}

// Only the first column of each row is kept; the queries join their fields with || to compare
// whole records as one string.
std::vector<std::string> column(const std::filesystem::path& file, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(st, 0);
        rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// CRLF line endings and three data rows for two people and two subjects: two students, three rows
// of remaining hours, and two new subjects.
const std::string kSchoolCsv =
    "姓名,性别,手机,科目,剩余\r\n"
    "张伟,男,13800000001,英语,12\r\n"
    "张伟,男,13800000001,数学,3\r\n"
    "李娜,女,13800000002,英语,20\r\n";

TEST(QingheInitImport, AGb18030CsvMakesANewSchool) {
    TempFolder tmp;
    testing::write_bytes_to(tmp.file("学生.csv"), testing::gb18030_of(kSchoolCsv));
    const auto folder = tmp / "学校";
    const InitRun run = run_init({folder.string(), "--import", tmp.file("学生.csv"), "--add-subjects"});
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_NE(run.output.find("新增学生 2 人，剩余课时 3 条，新增学科 2 个"), std::string::npos) << run.output;
    // Student numbers are given from 10001 in sheet order, one per distinct person.
    EXPECT_EQ(column(folder / "学生.edb", "SELECT 学号 || 姓名 || 电话 FROM records ORDER BY id"),
              (std::vector<std::string>{"10001张伟13800000001", "10002李娜13800000002"}));
    // The concatenation shows these values as SQLite writes real numbers, so 12 reads 12.0, and 已用
    // starts at 0 for an imported balance.
    EXPECT_EQ(column(folder / "充值.edb", "SELECT 学号 || 姓名 || 学科 || 课时 || '/' || 已用 FROM records ORDER BY id"),
              (std::vector<std::string>{"10001.0张伟英语12.0/0.0", "10001.0张伟数学3.0/0.0", "10002.0李娜英语20.0/0.0"}));
    EXPECT_EQ(column(folder / "学科.edb", "SELECT 学科 FROM records ORDER BY id"),
              (std::vector<std::string>{"英语", "数学"}));
}

TEST(QingheInitImport, BadRowsArePrintedAndNothingIsWritten) {
    TempFolder tmp;
    // The header is row 1, so 张伟 is row 2, 李娜 is row 3 and the unnamed row is row 4; without
    // --add-subjects row 2 is bad too, which makes three bad rows.
    testing::write_xlsx(tmp.file("学生.xlsx"), {{"姓名", "性别", "学科", "课时"},
                                               {"张伟", "男", "英语", 12},
                                               {"李娜", "M", "英语", 2.5},
                                               {"", "女", "物理", 1}});
    // A new folder gets nothing, not even empty files.
    const auto fresh = tmp / "新学校";
    InitRun run = run_init({fresh.string(), "--import", tmp.file("学生.xlsx")});
    // Exit code 1 marks bad data, apart from code 2 for wrong arguments.
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.errors.find("第 3 行：性别“M”不是“男”或“女”；剩余课时“2.5”不是整数；学科“英语”不在学科表中"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("第 4 行：没有姓名；学科“物理”不在学科表中"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("学科表中没有：英语、物理；加上 --add-subjects 可一并添加"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("3 行有问题，未做任何改动"), std::string::npos) << run.errors;
    // The folder itself is expected to exist, empty: is_empty on a missing path would throw.
    EXPECT_TRUE(std::filesystem::is_empty(fresh));

    // An existing school keeps what it had.
    const auto school = tmp / "学校";
    ASSERT_EQ(run_init({school.string()}).exit_code, 0);
    // --add-subjects clears the subject errors, but rows 3 and 4 still have others, so the whole
    // import is still refused.
    run = run_init({school.string(), "--import", tmp.file("学生.xlsx"), "--add-subjects"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.errors.find("学科表中没有"), std::string::npos) << run.errors;
    EXPECT_TRUE(column(school / "学生.edb", "SELECT 姓名 FROM records").empty());
    // The subjects are not added either, because a refused import writes nothing at all.
    EXPECT_TRUE(column(school / "学科.edb", "SELECT 学科 FROM records").empty());
}

TEST(QingheInitImport, ASheetWithoutANameColumnOrAMissingFileIsRefused) {
    TempFolder tmp;
    // A sheet whose first row has no 姓名 column is refused before any row is checked.
    testing::write_bytes_to(tmp.file("无姓名.csv"), "学号,性别\n1,男\n");
    InitRun run = run_init({(tmp / "a").string(), "--import", tmp.file("无姓名.csv")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.errors.find("的第一行没有“姓名”列，未做任何改动"), std::string::npos) << run.errors;
    run = run_init({(tmp / "b").string(), "--import", tmp.file("没有.csv")});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.errors.find("无法打开文件"), std::string::npos) << run.errors;
    // --import without a file is an argument error, exit code 2.
    EXPECT_EQ(run_init({(tmp / "c").string(), "--import"}).exit_code, 2);
}

}  // namespace
}  // namespace qinghe
