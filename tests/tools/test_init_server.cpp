// qinghe-init for a school on a PostgreSQL server, run as a program: the schema and
// the connection file, the refusal of a database that already has a school, and the
// copy of a school there and back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "record_test_support.h"
#include "store/core/layouts.h"
#include "store/pg/connection_file.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

struct InitRun {
    int exit_code = -1;
    std::string output;  // standard output and error
};

InitRun run_init(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv{const_cast<char*>(QINGHE_INIT)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(QINGHE_INIT, argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    InitRun run;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) run.output.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A fresh database without the schema for each test.
class InitServerTest : public testing_support::RecordFolderTest {
protected:
    void SetUp() override {
        RecordFolderTest::SetUp();
        ASSERT_TRUE(testing_support::TestServer::get().ok());
        conninfo_ = testing_support::TestServer::get().create_database();
        ASSERT_FALSE(conninfo_.empty());
    }
    void TearDown() override {
        testing_support::TestServer::get().drop_database(conninfo_);
        RecordFolderTest::TearDown();
    }
    std::string conninfo_;
};

TEST_F(InitServerTest, MakesTheSchemaAndAnOwnerOnlyConnectionFileAndRefusesASecondSchool) {
    const InitRun run = run_init({"desk", "--postgresql", conninfo_});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const auto conf = folder_ / "desk" / std::string(kConnectionFileName);
    struct stat st {};
    ASSERT_EQ(::stat(conf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "desk"), {}), 1);

    // The program opens the five files on the server; the settings hold the first record.
    for (const RecordLayout* layout : all_layouts()) {
        RecordStore one;
        EXPECT_TRUE(one.open_file("desk/" + std::string(layout->file_name))) << open_error_text(RecordStore::last_open_error());
    }
    RecordStore store;
    ASSERT_TRUE(store.open_file("desk/设置"));
    EXPECT_EQ(store.record_count(), 1);
    EXPECT_TRUE(store.read_bool("打卡"));
    EXPECT_TRUE(store.read_bool("查询"));
    EXPECT_EQ(store.read_text("密码"), "");
    EXPECT_FALSE(store.read_bool("登陆"));
    store.close_file();

    // A database that has a school already is left alone, and no file is written.
    const InitRun again = run_init({"desk2", "--postgresql", conninfo_});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.output.find("已有"), std::string::npos) << again.output;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "desk2" / std::string(kConnectionFileName)));
}

TEST_F(InitServerTest, CopiesADemoSchoolToTheServerAndBackRecordForRecord) {
    ASSERT_EQ(run_init({"school", "--demo"}).exit_code, 0);
    const InitRun to = run_init({"--copy-to", conninfo_, "school"});
    ASSERT_EQ(to.exit_code, 0) << to.output;
    EXPECT_NE(to.output.find("打卡.edb"), std::string::npos) << to.output;
    const InitRun back = run_init({"--copy-from", conninfo_, "back"});
    ASSERT_EQ(back.exit_code, 0) << back.output;
    // The counts reported both ways are the same.
    EXPECT_EQ(to.output.substr(to.output.find('\n')), back.output.substr(back.output.find('\n')));
    for (const RecordLayout* layout : all_layouts()) {
        const std::string name(layout->file_name);
        std::string sql = "SELECT quote(id) || quote(deleted)";
        for (const FieldDef& f : layout->fields)
            sql += " || '|' || typeof(\"" + std::string(f.name) + "\") || quote(\"" + std::string(f.name) + "\")";
        sql += " FROM records ORDER BY id";
        EXPECT_EQ(testing_support::raw_query("back/" + name, sql), testing_support::raw_query("school/" + name, sql))
            << name;
    }
    // A second copy to the same database changes nothing there.
    const InitRun twice = run_init({"--copy-to", conninfo_, "school"});
    EXPECT_EQ(twice.exit_code, 1);
    EXPECT_NE(twice.output.find("未做任何改动"), std::string::npos) << twice.output;
}

}  // namespace
}  // namespace qinghe

namespace qinghe {
namespace {

// A school's spreadsheet into a school on the server: the same checks, one transaction.
TEST_F(InitServerTest, ImportsASpreadsheetIntoTheSchoolOnTheServer) {
    ASSERT_EQ(run_init({"desk", "--postgresql", conninfo_}).exit_code, 0);
    testing_support::write_bytes("学生.csv", "姓名,性别,科目,剩余\n张伟,男,英语,12\n李娜,女,英语,x\n");
    InitRun run = run_init({"desk", "--import", "学生.csv", "--add-subjects"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.output.find("第 3 行：剩余课时“x”不是整数"), std::string::npos) << run.output;
    testing_support::write_bytes("学生.csv", "姓名,性别,科目,剩余\n张伟,男,英语,12\n李娜,女,英语,5\n");
    run = run_init({"desk", "--import", "学生.csv", "--add-subjects"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("新增学生 2 人，剩余课时 2 条，新增学科 1 个"), std::string::npos) << run.output;
    RecordStore store;
    ASSERT_TRUE(store.open_file("desk/学生.edb"));
    ASSERT_EQ(store.record_count(), 2);
    EXPECT_EQ(store.read_number("学号"), 10001);
    EXPECT_EQ(store.read_text("姓名"), "张伟");
    store.close_file();
    ASSERT_TRUE(store.open_file("desk/充值.edb"));
    EXPECT_EQ(store.record_count(), 2);
    store.close_file();
}

}  // namespace
}  // namespace qinghe
