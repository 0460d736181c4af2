// What only a school on a PostgreSQL server has: the connection file and its
// refusals, the schema's version check, and the copy of a school there and back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "backend_test_support.h"
#include "record_test_support.h"
#include "store/missing_file_text.h"
#include "store/core/layouts.h"
#include "store/pg/connection_file.h"
#include "store/pg/connection.h"
#include "store/pg/schema.h"
#include "store/school_copy.h"
#include "store/sqlite/record_file.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

using testing_support::Backend;

class PgStoreTest : public testing_support::BackendFolderTest {
protected:
    void write_connection(const std::string& text, mode_t mode) {
        const std::string path = (folder_ / std::string(kConnectionFileName)).string();
        std::filesystem::remove(path);
        testing_support::write_bytes(path, text);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    // Why the last open failed: the file, and the server's or the connection file's reason.
    static std::string open_problem() { return open_error_text(RecordStore::last_open_error()); }
    RecordStore store;
};

TEST_P(PgStoreTest, AConnectionFileWithAPasswordMustBeReadableByItsOwnerOnly) {
    ASSERT_TRUE(create_file("学科.edb", kSubjectLayout));
    EXPECT_TRUE(folder_uses_server(folder_.path().string()));
    EXPECT_FALSE(folder_uses_server((folder_ / "nowhere").string()));
    struct Case {
        const char* what;
        std::string text;
        mode_t mode;
        const char* refusal;  // part of the reason, or null when the file is taken
    };
    // The test server trusts its local users, so any password connects.
    const Case cases[] = {
        {"password, readable by all", conninfo_ + " password=secret", 0644, "chmod 600"},
        {"password, readable by the group", "# desk 2\n" + conninfo_ + "\npassword=secret\n", 0640, "0640"},
        {"password, owner only", conninfo_ + " password=secret", 0600, nullptr},
        {"no password, readable by all", "# the school's server\n\n" + conninfo_ + "\n", 0644, nullptr},
        {"nothing but comments", "# nothing here\n", 0600, "没有连接字符串"},
        {"not a connection string", "host", 0600, "无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_connection(c.text, c.mode);
        const bool opened = store.open_file("学科");
        EXPECT_EQ(opened, c.refusal == nullptr) << open_problem();
        if (c.refusal) {
            EXPECT_NE(open_problem().find(c.refusal), std::string::npos) << open_problem();
            EXPECT_NE(open_problem().find(std::string(kConnectionFileName)), std::string::npos);
        }
        store.close_file();
    }
}

// A connection file unchanged for a while is not read again at every open; any change
// to it, even one that keeps its size, is seen at the next open.
TEST_P(PgStoreTest, AChangedConnectionFileIsReadAgainAtTheNextOpen) {
    ASSERT_TRUE(create_file("学科.edb", kSubjectLayout));
    const std::string path = (folder_ / std::string(kConnectionFileName)).string();
    const auto settle = [&] {
        // Until the file is old enough for what it says to be remembered.
        for (;;) {
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            const time_t now = ::time(nullptr);
            if (now - std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) > kConnectionFileSettledSeconds) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    };
    const auto opens = [&] {
        const bool opened = store.open_file("学科");
        store.close_file();
        return opened;
    };
    const std::string good = conninfo_ + " password=secret";
    write_connection(good, 0600);
    settle();
    ASSERT_TRUE(opens()) << open_problem();
    ASSERT_TRUE(opens()) << open_problem();

    // The same file rewritten in place, as long as before: another database.
    std::string other = good;
    other.replace(other.rfind("dbname=") + 7, 1, "x");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << other;
    }
    EXPECT_FALSE(opens());
    EXPECT_NE(open_problem().find("x" + conninfo_.substr(conninfo_.rfind("dbname=") + 8)), std::string::npos)
        << open_problem();

    // Its permissions opened to all while it names a password.
    write_connection(good, 0600);
    settle();
    ASSERT_TRUE(opens()) << open_problem();
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_FALSE(opens());
    EXPECT_NE(open_problem().find("chmod 600"), std::string::npos) << open_problem();
}

// Statements prepared inside a pipeline: one whose Prepare failed, or was dropped
// with the rest of a pipeline that failed before it, is prepared again next time,
// never run by a name the server does not know.
TEST_P(PgStoreTest, APipelinedStatementThatWasNotPreparedIsPreparedAgain) {
    pg::Connection c(conninfo_);
    ASSERT_TRUE(c.ready()) << c.problem();
    const std::string count = "SELECT count(*) FROM qinghe.schema_version WHERE $1::int >= 0";
    EXPECT_TRUE(c.exec_together({{"SELECT 1/0", {}}, {count, {"1"}}}, /*prepared=*/true).empty());
    EXPECT_NE(c.problem().find("division by zero"), std::string::npos) << c.problem();

    std::vector<pg::Result> ran = c.exec_together({{count, {"1"}}}, true);
    ASSERT_EQ(ran.size(), 1u) << c.problem();
    EXPECT_STREQ(PQgetvalue(ran[0].get(), 0, 0), "1");
    ran = c.exec_together({{"BEGIN", {}}, {count, {"2"}}, {"COMMIT", {}}}, true);
    ASSERT_EQ(ran.size(), 3u) << c.problem();
    ASSERT_TRUE(c.exec_cached(count, {"3"})) << c.problem();

    const std::string broken = "SELECT no_such_column FROM qinghe.schema_version WHERE $1::int = 1";
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(c.exec_together({{broken, {"1"}}, {count, {"4"}}}, true).empty());
        EXPECT_NE(c.problem().find("no_such_column"), std::string::npos) << c.problem();
    }
    ran = c.exec_together({{count, {"5"}}}, true);
    ASSERT_EQ(ran.size(), 1u) << c.problem();
    EXPECT_FALSE(c.in_transaction());
}

TEST_P(PgStoreTest, TheSchemaVersionIsCheckedOnConnectingAndAnUnreachableServerIsNamed) {
    ASSERT_TRUE(create_file("学科.edb", kSubjectLayout));
    ASSERT_TRUE(store.open_file("学科"));
    store.close_file();
    pg::drop_idle_connections();  // every open below connects anew

    ASSERT_TRUE(raw_run("", "UPDATE qinghe.schema_version SET version = 2"));
    EXPECT_FALSE(store.open_file("学科"));
    EXPECT_NE(open_problem().find("版本为 2"), std::string::npos) << open_problem();

    ASSERT_TRUE(raw_run("", "UPDATE qinghe.schema_version SET version = 1, application_id = 7"));
    EXPECT_FALSE(store.open_file("学科"));
    EXPECT_NE(open_problem().find("不是青禾班务通的数据"), std::string::npos) << open_problem();

    ASSERT_TRUE(raw_run("", "DROP SCHEMA qinghe CASCADE"));
    EXPECT_FALSE(store.open_file("学科"));
    EXPECT_NE(open_problem().find("没有青禾班务通的数据"), std::string::npos) << open_problem();

    write_connection("host=" + (folder_ / "no-server").string() + " dbname=x", 0600);
    EXPECT_FALSE(store.open_file("学科"));
    EXPECT_NE(open_problem().find((folder_ / "no-server").string()), std::string::npos) << open_problem();
    EXPECT_FALSE(store.has_current_file());
}

TEST_P(PgStoreTest, AFailedOpenOnTheServerSaysWhyAsAFailedOpenOfAFileDoes) {
    const std::string subjects = (std::filesystem::canonical(folder_.path()) / "学科.edb").string();
    // No such table: a missing file.
    EXPECT_FALSE(store.open_file("学科"));
    EXPECT_EQ(RecordStore::last_open_error().failure, OpenFailure::Missing);
    EXPECT_EQ(RecordStore::last_open_error().path, subjects);
    EXPECT_NE(open_problem().find("服务器"), std::string::npos) << open_problem();

    // One of the five with another file's fields is refused as its file would be.
    ASSERT_TRUE(create_file("学科.edb", kStudentLayout));
    EXPECT_FALSE(store.open_file("学科"));
    EXPECT_EQ(RecordStore::last_open_error().failure, OpenFailure::WrongLayout);
    EXPECT_NE(open_problem().find("学生.edb的格式"), std::string::npos) << open_problem();
    ASSERT_TRUE(create_file("学生.edb", kStudentLayout));
    ASSERT_TRUE(store.open_file("学生"));
    EXPECT_EQ(RecordStore::last_open_error().failure, OpenFailure::None);
    EXPECT_FALSE(store.open_file("学生.edb"));
    EXPECT_EQ(RecordStore::last_open_error().failure, OpenFailure::AlreadyOpen);
    store.close_file();

    // A refused connection file: the server's failure, and the box names the file.
    write_connection("# nothing here\n", 0600);
    EXPECT_FALSE(store.open_file("学生"));
    EXPECT_EQ(RecordStore::last_open_error().failure, OpenFailure::Server);
    const std::string box = missing_file_text(kStudentLayout);
    EXPECT_NE(box.find(std::string(kStudentLayout.missing_message)), std::string::npos) << box;
    EXPECT_NE(box.find("没有连接字符串"), std::string::npos) << box;
    EXPECT_FALSE(store.has_current_file());
}

// Every column of every record, exactly as SQLite holds it (storage class and value).
std::vector<std::string> exact_rows(const std::string& path, const RecordLayout& layout) {
    std::string sql = "SELECT quote(id) || ',' || quote(deleted)";
    for (const FieldDef& f : layout.fields)
        sql += " || ',' || typeof(\"" + std::string(f.name) + "\") || ':' || quote(\"" + std::string(f.name) + "\")";
    return testing_support::raw_query(path, sql + " FROM records ORDER BY id");
}

TEST_P(PgStoreTest, ASchoolCopiedToTheServerAndBackKeepsEveryRecordExactly) {
    namespace fs = std::filesystem;
    fs::create_directory("school");
    for (const RecordLayout* layout : all_layouts())
        ASSERT_TRUE(create_record_file("school/" + std::string(layout->file_name), *layout));
    {
        RecordStore s;
        ASSERT_TRUE(s.open_file("school/设置"));
        ASSERT_TRUE(s.add_record({Value::boolean(true), Value::boolean(false), Value::boolean(true),
                                  Value::boolean(false), Value::text("pa\\ss\tword"), Value::boolean(true)}));
        ASSERT_TRUE(s.open_file("school/学生"));
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(s.add_record({Value::integer(10001 + i), Value::text(i % 7 ? "张三" : "O'Neil \"\\N\"\n"),
                                      Value::boolean(i % 2), Value::text(""), Value::text("138 0000 0000"),
                                      Value::text("备注\r\n第二行")}));
        ASSERT_TRUE(s.open_file("school/充值"));
        const double hours[] = {0.1, 1.0 / 3, 2.5, 1e-300, 123456789.123456789, -0.0, 40};
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(s.add_record({Value::number(10001 + i), Value::text("张三"), Value::text("男"),
                                      Value::datetime(make_datetime(2015 + i % 10, 1 + i % 12, 1 + i % 28, i % 24, i, i)),
                                      Value::text("数学"), Value::number(hours[i % 7]), Value::number(i * 0.1)}));
        // A purge leaves gaps in the ids, which the copy keeps.
        s.go_first();
        ASSERT_TRUE(s.skip());
        ASSERT_TRUE(s.delete_record());
        ASSERT_TRUE(s.purge_deleted());
        ASSERT_TRUE(s.open_file("school/学科"));
        ASSERT_TRUE(s.add_record({Value::text("数学")}));
    }
    // Empty fields another tool left stay empty.
    ASSERT_TRUE(testing_support::raw_sql("school/打卡.edb",
                                         "INSERT INTO records(id, \"学号\") VALUES(5, 10001), (9, NULL)"));

    const std::string fresh = testing_support::TestServer::get().create_database();
    std::vector<CopiedFile> copied;
    std::string error;
    ASSERT_TRUE(copy_school_to_server("school", fresh, copied, error)) << error;
    std::vector<std::pair<std::string, int64_t>> counts;
    for (const CopiedFile& c : copied) counts.emplace_back(c.file, c.records);
    EXPECT_EQ(counts, (std::vector<std::pair<std::string, int64_t>>{
                          {"设置.edb", 1}, {"学科.edb", 1}, {"学生.edb", 300}, {"充值.edb", 49}, {"打卡.edb", 2},
                          {"变更记录.edb", 0}}));
    // A second copy into the same database is refused.
    EXPECT_FALSE(copy_school_to_server("school", fresh, copied, error));
    EXPECT_NE(error.find("已有"), std::string::npos) << error;

    // The server's records read through the store as the files' do.
    fs::create_directory("desk");
    ASSERT_TRUE(write_connection_file((folder_ / "desk").string(), fresh, error)) << error;
    RecordStore file_store, server_store;
    ASSERT_TRUE(file_store.open_file("school/充值"));
    ASSERT_TRUE(server_store.open_file("desk/充值")) << open_problem();
    ASSERT_EQ(server_store.record_count(), file_store.record_count());
    do {
        for (const FieldDef& f : kRechargeLayout.fields)
            ASSERT_EQ(server_store.read_field(f.name), file_store.read_field(f.name)) << f.name;
    } while (file_store.skip() && server_store.skip());
    server_store.close_file();

    ASSERT_TRUE(copy_school_from_server(fresh, "back", copied, error)) << error;
    for (const RecordLayout* layout : all_layouts()) {
        const std::string name(layout->file_name);
        SCOPED_TRACE(name);
        EXPECT_TRUE(looks_like_record_file("back/" + name));
        EXPECT_EQ(exact_rows("back/" + name, *layout), exact_rows("school/" + name, *layout));
    }
    // Copying back never overwrites a file.
    EXPECT_FALSE(copy_school_from_server(fresh, "back", copied, error));
    pg::drop_idle_connections();
    testing_support::TestServer::get().drop_database(fresh);
}

INSTANTIATE_TEST_SUITE_P(Server, PgStoreTest, ::testing::Values(Backend::Postgres), testing_support::backend_name);

}  // namespace
}  // namespace qinghe
