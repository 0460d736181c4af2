// qinghe-init for a school on a PostgreSQL server, run as a program: the schema and
// the connection file, the refusal of a database that already has a school, and the
// copy of a school there and back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "record_test_support.h"
#include "store/core/layouts.h"
#include "store/pg/connection.h"
#include "store/pg/connection_file.h"
#include "store/pg/desk_transactions.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

// Filled only by finish_init, which leaves exit_code at -1 when no child was started or the child
// ended without a normal exit, for example when a signal killed it.
struct InitRun {
    int exit_code = -1;
    std::string output;  // standard output and error
};

// qinghe-init started, not yet waited for.
struct Started {
    // A pid below zero makes finish_init return at once, with exit code -1 and no output.
    pid_t pid = -1;
    // Read end of the pipe that carries the child's standard output and error; finish_init reads
    // it to end-of-file and then closes it.
    int output = -1;
};

// With `file_limit`, no file it writes may grow past that many bytes: a full disk, as
// the program meets it (a write that fails, not a signal).
Started start_init(const std::vector<std::string>& args, rlim_t file_limit = RLIM_INFINITY) {
    // fds[0] is the read end, which the parent keeps; fds[1] is the write end, which becomes the
    // child's stdout and stderr.
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    // In the child: apply the size limit, send both output streams into the pipe, then replace the
    // process with the program.
    if (pid == 0) {
        // Going past RLIMIT_FSIZE sends SIGXFSZ, which kills the process by default. With the
        // signal ignored, the write fails with EFBIG instead, so the program reaches its own error
        // handling.
        if (file_limit != RLIM_INFINITY) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{file_limit, file_limit};
            // The soft and hard limits are both set to file_limit. Exit code 126 means the limit
            // could not be set, which keeps it apart from 127, a failed exec.
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        }
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        // argv[0] is the program path. execv takes non-const char*, and the strings in args stay
        // alive until execv replaces the process or fails.
        std::vector<char*> argv{const_cast<char*>(QINGHE_INIT)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv requires the argument array to end with a null pointer.
        argv.push_back(nullptr);
        ::execv(QINGHE_INIT, argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The write end was closed in the parent before this point, so reading in finish_init reaches
    // end-of-file once the child closes its copy. Returning before any wait lets a test run two
    // children at once.
    return {pid, fds[0]};
}

// Drains the output before waiting. Waiting first could deadlock if the child filled the pipe
// buffer and blocked on a write.
InitRun finish_init(const Started& started) {
    InitRun run;
    if (started.pid < 0) return run;
    char buf[4096];
    // read returns 0 at end-of-file and -1 on error, and either one ends the loop.
    for (ssize_t n; (n = ::read(started.output, buf, sizeof buf)) > 0;) run.output.append(buf, static_cast<size_t>(n));
    ::close(started.output);
    int status = 0;
    ::waitpid(started.pid, &status, 0);
    // A child ended by a signal reports -1, so a test that expects 0 or 1 sees neither.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Starts the program and waits for it in one step, for tests that don't need two runs at once.
InitRun run_init(const std::vector<std::string>& args, rlim_t file_limit = RLIM_INFINITY) {
    return finish_init(start_init(args, file_limit));
}

// Returns the whole text of the folder's connection file. A file that cannot be opened gives an
// empty string.
std::string conf_text(const std::filesystem::path& folder) {
    std::ifstream in(folder / std::string(kConnectionFileName));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh database without the schema for each test.
class InitServerTest : public testing_support::RecordFolderTest {
protected:
    // Each test gets its own empty database, so a schema made by one test never shows up in
    // another.
    void SetUp() override {
        RecordFolderTest::SetUp();
        // The test server must be reachable before a database can be created on it.
        ASSERT_TRUE(testing_support::TestServer::get().ok());
        conninfo_ = testing_support::TestServer::get().create_database();
        // An empty connection string means create_database failed.
        ASSERT_FALSE(conninfo_.empty());
    }
    void TearDown() override {
        // Runs even after a failed assertion, so this test's database is always dropped. Tests
        // that create extra databases drop those themselves.
        testing_support::TestServer::get().drop_database(conninfo_);
        RecordFolderTest::TearDown();
    }
    // Connection string of the database created in SetUp.
    std::string conninfo_;
};

TEST_F(InitServerTest, MakesTheSchemaAndAnOwnerOnlyConnectionFileAndRefusesASecondSchool) {
    // Arguments: the target folder, then the server option with its connection string.
    const InitRun run = run_init({"desk", "--postgresql", conninfo_});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const auto conf = folder_ / "desk" / std::string(kConnectionFileName);
    struct stat st {};
    ASSERT_EQ(::stat(conf.c_str(), &st), 0);
    // Only the owner may read or write the file, because it holds the connection string.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The folder holds exactly one entry, the connection file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "desk"), {}), 1);

    // The program opens the five files on the server; the settings hold the first record.
    for (const RecordLayout* layout : all_layouts()) {
        RecordStore one;
        // Each layout's file name, opened under the folder, has to reach the server through the
        // connection file. If it doesn't, the open error is printed.
        EXPECT_TRUE(one.open_file("desk/" + std::string(layout->file_name))) << open_error_text(RecordStore::last_open_error());
    }
    RecordStore store;
    ASSERT_TRUE(store.open_file("desk/设置"));
    // The settings hold exactly one record: both flags on, an empty password and the login flag
    // off.
    EXPECT_EQ(store.record_count(), 1);
    EXPECT_TRUE(store.read_bool("打卡"));
    EXPECT_TRUE(store.read_bool("查询"));
    EXPECT_EQ(store.read_text("密码"), "");
    EXPECT_FALSE(store.read_bool("登陆"));
    store.close_file();

    // A database that has a school already is left alone, and no file is written.
    const InitRun again = run_init({"desk2", "--postgresql", conninfo_});
    // Exit code 1 together with a message containing 已有 marks the refusal.
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.output.find("已有"), std::string::npos) << again.output;
    // The refusal comes before any file is written, so the second folder gets no connection file.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "desk2" / std::string(kConnectionFileName)));
}

TEST_F(InitServerTest, CopiesADemoSchoolToTheServerAndBackRecordForRecord) {
    // A local demo school, to be copied from.
    ASSERT_EQ(run_init({"school", "--demo"}).exit_code, 0);
    // With the option placed before the folder, the folder's files are copied into the database.
    const InitRun to = run_init({"--copy-to", conninfo_, "school"});
    ASSERT_EQ(to.exit_code, 0) << to.output;
    EXPECT_NE(to.output.find("打卡.edb"), std::string::npos) << to.output;
    // Copies the server's tables into a new local folder named back.
    const InitRun back = run_init({"--copy-from", conninfo_, "back"});
    ASSERT_EQ(back.exit_code, 0) << back.output;
    // The counts reported both ways are the same.
    EXPECT_EQ(to.output.substr(to.output.find('\n')), back.output.substr(back.output.find('\n')));
    for (const RecordLayout* layout : all_layouts()) {
        const std::string name(layout->file_name);
        // For each record: the id, the deleted flag, and for every field its storage type and
        // quoted value. A value that came back with another type therefore shows up as a
        // difference.
        std::string sql = "SELECT quote(id) || quote(deleted)";
        for (const FieldDef& f : layout->fields)
            sql += " || '|' || typeof(\"" + std::string(f.name) + "\") || quote(\"" + std::string(f.name) + "\")";
        sql += " FROM records ORDER BY id";
        // The same query over the copied-back file and the original has to give identical rows in
        // id order.
        EXPECT_EQ(testing_support::raw_query("back/" + name, sql), testing_support::raw_query("school/" + name, sql))
            << name;
    }
    // A second copy to the same database changes nothing there.
    const InitRun twice = run_init({"--copy-to", conninfo_, "school"});
    // The database already holds the schema, so the second copy exits with 1 and says nothing was
    // changed.
    EXPECT_EQ(twice.exit_code, 1);
    EXPECT_NE(twice.output.find("未做任何改动"), std::string::npos) << twice.output;
}

TEST_F(InitServerTest, TheDesksRoleWritesRecordsButCannotChangeOrDropATable) {
    // Two test roles: owner creates the database, and desk is the role the desks connect as.
    testing_support::TestRole owner("owner"), desk("desk");
    ASSERT_TRUE(owner.ok() && desk.ok());
    // The new database belongs to the owner role.
    const std::string conninfo = testing_support::TestServer::get().create_database(owner.name());
    // --desk-role names the role that goes into the desks' connection file.
    const InitRun run = run_init({"desk", "--postgresql", conninfo, "--desk-role", desk.name()});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // The desks log in as their own role.
    const std::string conf = conf_text(folder_ / "desk");
    // The connection file logs in as the desk role and never mentions the owner.
    EXPECT_NE(conf.find("user=" + desk.name()), std::string::npos) << conf;
    EXPECT_EQ(conf.find(owner.name()), std::string::npos) << conf;

    // A desk's day: a new student, a recharge, a check-in.
    const std::string folder = (folder_ / "desk").string();
    std::string problem;
    // The returned value is the new student's number, 10001 for the first student; problem
    // explains a failure.
    EXPECT_EQ(server_add_student(folder, "甲", true, "一中", "", "", problem), 10001) << problem;
    {
        RecordStore recharges;
        ASSERT_TRUE(recharges.open_file("desk/充值")) << open_error_text(RecordStore::last_open_error());
        // A recharge with 10 in the second-to-last field and 0 in the last. The owner's query
        // below reads 已用 back as 1 after one check-in.
        ASSERT_TRUE(recharges.add_record({Value::number(10001), Value::text("甲"), Value::text("男"),
                                          Value::datetime(make_datetime(2024, 1, 1)), Value::text("数学"),
                                          Value::number(10), Value::number(0)}))
            << RecordStore::last_write_problem();
    }
    // A check-in for a subject that has a recharge has to charge an hour.
    const ServerCheckIn checked = server_check_in(folder, {10001, "甲", "男", "数学", make_datetime(2024, 3, 1, 9)});
    EXPECT_EQ(checked.outcome, CheckInOutcome::CheckedIn) << checked.problem;
    EXPECT_TRUE(checked.hour_charged);
    {
        RecordStore settings;
        ASSERT_TRUE(settings.open_file("desk/设置"));
        // The owner reads this password back as 1234 below.
        EXPECT_TRUE(settings.modify_field("密码", Value::text("1234")));
    }

    // What only the owner may do is refused to the desk's role.
    std::string desk_conninfo;
    // The desks' connection string as init wrote it, which logs in as the desk role.
    ASSERT_TRUE(read_connection_file(folder, desk_conninfo, problem)) << problem;
    pg::Connection as_desk(desk_conninfo);
    ASSERT_TRUE(as_desk.ready()) << as_desk.problem();
    // Each statement drops, alters, truncates or creates schema objects, or writes the bookkeeping
    // tables. Each one has to fail with SQLSTATE 42501, insufficient privilege, and not with any
    // other error.
    for (const char* sql : {"DROP TABLE qinghe.\"打卡\"", "ALTER TABLE qinghe.\"学生\" ADD COLUMN x integer",
                            "ALTER TABLE qinghe.\"充值\" DROP COLUMN \"已用\"", "TRUNCATE qinghe.\"充值\"",
                            "CREATE TABLE qinghe.x(i integer)", "CREATE INDEX ON qinghe.\"打卡\"(\"姓名\")",
                            "UPDATE qinghe.schema_version SET version = 2", "DELETE FROM qinghe.fields",
                            "DROP SCHEMA qinghe CASCADE"}) {
        EXPECT_FALSE(as_desk.run(sql)) << sql;
        EXPECT_EQ(as_desk.sqlstate(), "42501") << sql << ": " << as_desk.problem();
    }
    pg::Connection as_owner(conninfo);
    ASSERT_TRUE(as_owner.ready()) << as_owner.problem();
    // Read as the owner, to show that the desk's writes arrived: one student, one check-in, one
    // hour used and the new password.
    pg::Result counts = as_owner.exec(
        "SELECT (SELECT count(*) FROM qinghe.\"学生\") || ' ' || (SELECT count(*) FROM qinghe.\"打卡\") || ' ' || "
        "(SELECT \"已用\" FROM qinghe.\"充值\") || ' ' || (SELECT \"密码\" FROM qinghe.\"设置\")");
    ASSERT_TRUE(counts) << as_owner.problem();
    EXPECT_STREQ(PQgetvalue(counts.get(), 0, 0), "1 1 1 1234");
    // Idle pooled connections are closed first, because the server will not drop a database that
    // still has sessions.
    pg::drop_idle_connections();
    testing_support::TestServer::get().drop_database(conninfo);

    // A school copied to the server gets the same two roles; the copy says what the
    // desks' connection file holds.
    const std::string copied_to = testing_support::TestServer::get().create_database(owner.name());
    ASSERT_EQ(run_init({"school", "--demo"}).exit_code, 0);
    const InitRun copy = run_init({"--copy-to", copied_to, "school", "--desk-role", desk.name()});
    ASSERT_EQ(copy.exit_code, 0) << copy.output;
    // The copy prints the desks' connection string after the marker 应写：. The string is taken from
    // the end of the marker to the end of that line.
    const size_t line = copy.output.find("应写：");
    ASSERT_NE(line, std::string::npos) << copy.output;
    // The length is the newline's position minus the end of the marker. Both find and size count
    // UTF-8 bytes.
    const std::string desks_conninfo = copy.output.substr(line + std::string("应写：").size(),
                                                          copy.output.find('\n', line) - line - std::string("应写：").size());
    EXPECT_NE(desks_conninfo.find("user=" + desk.name()), std::string::npos) << desks_conninfo;
    pg::Connection copy_desk(desks_conninfo);
    ASSERT_TRUE(copy_desk.ready()) << copy_desk.problem();
    // A no-op update shows that the desk role may write data, while DROP TABLE is refused here
    // just as in the first database.
    EXPECT_TRUE(copy_desk.run("UPDATE qinghe.\"充值\" SET \"已用\" = \"已用\""));
    EXPECT_FALSE(copy_desk.run("DROP TABLE qinghe.\"学生\""));
    EXPECT_EQ(copy_desk.sqlstate(), "42501");
    pg::drop_idle_connections();
    testing_support::TestServer::get().drop_database(copied_to);
}

TEST_F(InitServerTest, ADeskRoleThatCannotServeIsRefusedAndNothingIsMade) {
    testing_support::TestRole owner("owner");
    ASSERT_TRUE(owner.ok());
    const std::string conninfo = testing_support::TestServer::get().create_database(owner.name());
    struct Case {
        std::string role;
        std::string told;
    };
    // Three roles a desk may not use: one that doesn't exist, the owner itself, and a superuser.
    // Each refusal message names its reason.
    const Case cases[] = {
        {"qr_nobody_here", "服务器上没有角色 qr_nobody_here"},
        {owner.name(), "就是建立数据的角色本身"},
        {"qinghe_test", "是超级用户"},  // the test server's own
    };
    for (const Case& c : cases) {
        // new/desk is nested, so the check below also covers the parent folder new.
        const InitRun run = run_init({"new/desk", "--postgresql", conninfo, "--desk-role", c.role});
        EXPECT_EQ(run.exit_code, 1) << run.output;
        EXPECT_NE(run.output.find(c.told), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(folder_ / "new")) << c.role;
    }
    // The database is as it was: an init without a desk role finds it empty.
    EXPECT_EQ(run_init({"desk", "--postgresql", conninfo}).exit_code, 0);
    pg::drop_idle_connections();
    testing_support::TestServer::get().drop_database(conninfo);
}

// Two inits that both found the database empty race for its schema: each waits on the
// schema another session is creating, and when that one is rolled back they go on at once.
TEST_F(InitServerTest, TwoInitsAtOnceMakeOneSchoolAndTheOtherIsToldAndLeavesNoFolder) {
    // The second case copies this demo school, so it must exist first.
    ASSERT_EQ(run_init({"school", "--demo"}).exit_code, 0);
    struct Case {
        std::vector<std::string> first, second;
    };
    // Every @ is replaced by the case's connection string. Case one races two inits; case two
    // races an init against a copy.
    for (const Case& c : {Case{{"a", "--postgresql", "@"}, {"b", "--postgresql", "@"}},
                          Case{{"a", "--postgresql", "@"}, {"--copy-to", "@", "school"}}}) {
        const std::string conninfo = testing_support::TestServer::get().create_database();
        // Returns the arguments with each @ replaced by this case's connection string.
        const auto with = [&](std::vector<std::string> args) {
            for (std::string& a : args)
                if (a == "@") a = conninfo;
            return args;
        };
        pg::Connection holder(conninfo);
        holder.check_version = false;
        // The open transaction creating the qinghe schema holds a lock, so both runs block when
        // they try to create the same schema.
        ASSERT_TRUE(holder.ready() && holder.run("BEGIN") && holder.run("CREATE SCHEMA qinghe")) << holder.problem();
        const Started first = start_init(with(c.first));
        const Started second = start_init(with(c.second));
        pg::Connection watcher(conninfo);
        watcher.check_version = false;
        ASSERT_TRUE(watcher.ready()) << watcher.problem();
        // Polls every 10 ms, about 30 seconds at most, until two sessions in this database are
        // waiting on a lock, which means both runs have reached the schema.
        for (int tries = 0;; ++tries) {
            pg::Result r = watcher.exec(
                "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'");
            ASSERT_TRUE(r) << watcher.problem();
            if (std::string_view(PQgetvalue(r.get(), 0, 0)) == "2") break;
            ASSERT_LT(tries, 3000) << "the two inits never both waited";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The rollback releases the lock. Both runs go on, and exactly one of them gets the
        // schema.
        ASSERT_TRUE(holder.run("ROLLBACK")) << holder.problem();
        const InitRun one = finish_init(first), two = finish_init(second);
        // Adding the two booleans counts the winners, and there must be exactly one.
        EXPECT_EQ((one.exit_code == 0) + (two.exit_code == 0), 1) << one.output << two.output;
        const InitRun& lost = one.exit_code == 0 ? two : one;
        EXPECT_EQ(lost.exit_code, 1);
        EXPECT_NE(lost.output.find("服务器上已有青禾班务通的数据"), std::string::npos) << lost.output;
        // The loser reports the existing-school message, and no server text about a duplicate key
        // gets through.
        EXPECT_EQ(lost.output.find("duplicate key"), std::string::npos) << lost.output;
        // The loser's folder is gone; the winner's holds its connection file.
        EXPECT_EQ(std::filesystem::exists(folder_ / "a" / std::string(kConnectionFileName)),
                  std::filesystem::exists(folder_ / "a"));
        EXPECT_EQ(std::filesystem::exists(folder_ / "a"), one.exit_code == 0);
        // Only case one can produce folder b, when its second run wins; the copy in case two makes
        // no folder.
        EXPECT_EQ(std::filesystem::exists(folder_ / "b"), c.second[0] == "b" && two.exit_code == 0);
        // Both folders are cleared so the next case starts with neither.
        std::filesystem::remove_all(folder_ / "a");
        std::filesystem::remove_all(folder_ / "b");
        pg::drop_idle_connections();
        testing_support::TestServer::get().drop_database(conninfo);
    }
}

// The copy back reads a table a batch of rows at a time: tables of exactly two batches
// and of one row more than a batch come back whole, in order, value for value.
TEST_F(InitServerTest, TablesOfManyBatchesAreCopiedBackWhole) {
    ASSERT_EQ(run_init({"desk", "--postgresql", conninfo_}).exit_code, 0);
    pg::Connection admin(conninfo_);
    ASSERT_TRUE(admin.ready()) << admin.problem();
    // 20000 check-ins with every seventh row deleted, student numbers of 10000 + g/3 (so fractions
    // such as 10000.333…), and times one minute apart.
    ASSERT_TRUE(admin.run("INSERT INTO qinghe.\"打卡\"(id, deleted, \"学号\", \"姓名\", \"打卡\") "
                          "SELECT g, g % 7 = 0, 10000 + g / 3.0, '生' || g, "
                          "timestamp '2024-01-01' + g * interval '1 minute' FROM generate_series(1, 20000) g"))
        << admin.problem();
    // The ids are even, 2 through 20002. Each subject holds a tab, which the copy must carry
    // unchanged, and the hours are quarters, g/4.
    ASSERT_TRUE(admin.run("INSERT INTO qinghe.\"充值\"(id, deleted, \"学号\", \"学科\", \"课时\") "
                          "SELECT g * 2, false, 10000 + g, E'数学\\t' || g, g / 4.0 FROM generate_series(1, 10001) g"))
        << admin.problem();
    const InitRun back = run_init({"--copy-from", conninfo_, "back"});
    ASSERT_EQ(back.exit_code, 0) << back.output;
    EXPECT_NE(back.output.find("打卡.edb\t20000 条记录"), std::string::npos) << back.output;
    EXPECT_NE(back.output.find("充值.edb\t10001 条记录"), std::string::npos) << back.output;
    // Reduces a server table to one row: its count, the sum of ids, the number of deleted rows and
    // the given columns. The result is compared with raw_query's rows.
    const auto digest = [&](const std::string& table, const std::string& columns) {
        pg::Result r = admin.exec("SELECT count(*) || '|' || sum(id) || '|' || sum(deleted::int) || '|' || " + columns +
                                  " FROM qinghe.\"" + table + "\"");
        return r ? std::vector<std::string>{PQgetvalue(r.get(), 0, 0)} : std::vector<std::string>{};
    };
    // Multiplying 学号 by 3 turns 10000 + g/3 into whole numbers, so the sums agree. The server's
    // sum is rounded and given '.0' to match the text of the local real sum.
    EXPECT_EQ(testing_support::raw_query("back/打卡.edb",
                                         "SELECT count(*) || '|' || sum(id) || '|' || sum(deleted) || '|' || "
                                         "sum(\"学号\" * 3) || '|' || max(\"姓名\") || '|' || max(\"打卡\") FROM records"),
              digest("打卡", "round(sum(\"学号\" * 3)) || '.0|' || max(\"姓名\") || '|' || max(\"打卡\")"));
    EXPECT_EQ(testing_support::raw_query("back/充值.edb", "SELECT count(*) || '|' || sum(id) || '|' || sum(deleted) || "
                                                           "'|' || sum(\"课时\") FROM records"),
              digest("充值", "sum(\"课时\")"));
    // The last row, g = 10001: the tab is kept, and the hours are 10001/4 = 2500.25.
    EXPECT_EQ(testing_support::raw_query("back/充值.edb", "SELECT \"学科\" || '|' || \"课时\" FROM records WHERE id = 20002"),
              std::vector<std::string>{"数学\t10001|2500.25"});
}

TEST_F(InitServerTest, AFailedCopyFromTheServerLeavesNothingBehind) {
    ASSERT_EQ(run_init({"school", "--demo"}).exit_code, 0);
    ASSERT_EQ(run_init({"--copy-to", conninfo_, "school"}).exit_code, 0);
    // The last table is missing: the four before it are written, and then removed.
    pg::Connection admin(conninfo_);
    // With this table gone, the copy fails only after the files before it are on disk.
    ASSERT_TRUE(admin.ready() && admin.run("DROP TABLE qinghe.\"打卡\"")) << admin.problem();
    // A nested target: the copy makes both new and new/back, and both have to go.
    const InitRun nested = run_init({"--copy-from", conninfo_, "new/back"});
    EXPECT_EQ(nested.exit_code, 1);
    // The failure message names the missing table.
    EXPECT_NE(nested.output.find("打卡"), std::string::npos) << nested.output;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "new"));
    // A folder that was there is kept, as empty as it was.
    std::filesystem::create_directory(folder_ / "there");
    // An existing empty folder is accepted as a target, and the failed copy removes only what it
    // wrote there.
    EXPECT_EQ(run_init({"--copy-from", conninfo_, "there"}).exit_code, 1);
    EXPECT_TRUE(std::filesystem::is_empty(folder_ / "there"));
}

// The disk fills up while the check-ins stream in, batches after the first: the files
// written so far, the one half written among them, go again.
TEST_F(InitServerTest, ADiskThatFillsUpInTheMiddleOfACopyFromLeavesNothingBehind) {
    ASSERT_EQ(run_init({"school", "--demo"}).exit_code, 0);
    ASSERT_EQ(run_init({"--copy-to", conninfo_, "school"}).exit_code, 0);
    pg::Connection admin(conninfo_);
    // 120000 more check-ins, one day apart, so the check-in file grows past the size limit below.
    ASSERT_TRUE(admin.ready() &&
                admin.run("INSERT INTO qinghe.\"打卡\"(id, deleted, \"学号\", \"姓名\", \"性别\", \"学科\", \"打卡\") "
                          "SELECT 1000000 + g, false, 10001, '张三', '男', '数学', "
                          "timestamp '2000-01-01' + g * interval '1 day' FROM generate_series(1, 120000) g"))
        << admin.problem();
    // 3 << 20 = 3145728 bytes, the largest size any file the program writes may reach.
    const InitRun full = run_init({"--copy-from", conninfo_, "back"}, 3 << 20);
    EXPECT_EQ(full.exit_code, 1) << full.output;
    // The failure message names the file that was being written.
    EXPECT_NE(full.output.find("打卡.edb"), std::string::npos) << full.output;
    std::string left;
    // Any entries left behind are listed in the failure message.
    if (std::filesystem::exists(folder_ / "back"))
        for (const auto& e : std::filesystem::directory_iterator(folder_ / "back")) left += e.path().filename().string() + " ";
    EXPECT_FALSE(std::filesystem::exists(folder_ / "back")) << left;
    // With room enough, the same copy goes through.
    const InitRun roomy = run_init({"--copy-from", conninfo_, "back"});
    ASSERT_EQ(roomy.exit_code, 0) << roomy.output;
    RecordStore store;
    ASSERT_TRUE(store.open_file((folder_ / "back" / "打卡.edb").string()));
    // More than the 120000 inserted rows, because the demo's own check-ins are copied as well.
    EXPECT_GT(store.record_count(), 120000);
}

}  // namespace
}  // namespace qinghe

namespace qinghe {
namespace {

// A school's spreadsheet into a school on the server: the same checks, one transaction.
TEST_F(InitServerTest, ImportsASpreadsheetIntoTheSchoolOnTheServer) {
    ASSERT_EQ(run_init({"desk", "--postgresql", conninfo_}).exit_code, 0);
    testing_support::write_bytes("学生.csv", "姓名,性别,科目,剩余\n张伟,男,英语,12\n李娜,女,英语,x\n");
    // The folder belongs to a school on the server, so the import goes there. --add-subjects lets
    // the unknown subject 英语 be added.
    InitRun run = run_init({"desk", "--import", "学生.csv", "--add-subjects"});
    EXPECT_EQ(run.exit_code, 1);
    // The message names the line and the value that failed.
    EXPECT_NE(run.output.find("第 3 行：剩余课时“x”不是整数"), std::string::npos) << run.output;
    testing_support::write_bytes("学生.csv", "姓名,性别,科目,剩余\n张伟,男,英语,12\n李娜,女,英语,5\n");
    run = run_init({"desk", "--import", "学生.csv", "--add-subjects"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // Two students, one remaining-hours recharge for each, and the one new subject.
    EXPECT_NE(run.output.find("新增学生 2 人，剩余课时 2 条，新增学科 1 个"), std::string::npos) << run.output;
    RecordStore store;
    ASSERT_TRUE(store.open_file("desk/学生.edb"));
    ASSERT_EQ(store.record_count(), 2);
    // The first imported student gets number 10001.
    EXPECT_EQ(store.read_number("学号"), 10001);
    EXPECT_EQ(store.read_text("姓名"), "张伟");
    store.close_file();
    ASSERT_TRUE(store.open_file("desk/充值.edb"));
    EXPECT_EQ(store.record_count(), 2);
    store.close_file();
}

}  // namespace
}  // namespace qinghe
