#pragma once
// The record contract tests run on both backends: a data folder of SQLite record
// files, and a data folder whose connection file points at a fresh database on the
// throwaway PostgreSQL server of the tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <span>
#include <ostream>
#include <string>
#include <vector>

#include "record_test_support.h"
#include "store/core/layouts.h"
#include "store/pg/connection_file.h"
#include "store/pg/connection.h"
#include "store/pg/schema.h"
#include "store/sqlite/record_file.h"

namespace qinghe::testing_support {

enum class Backend { Sqlite, Postgres };

inline std::string backend_name(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

// Test names show the backend, not the parameter's bytes.
inline void PrintTo(Backend backend, std::ostream* os) { *os << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL"); }

// The server: the one the ctest fixture started, or else one started for this test
// program alone and stopped when it exits.
class TestServer {
public:
    static TestServer& get() {
        static TestServer* server = new TestServer;  // stopped by atexit, never destroyed
        return *server;
    }
    const std::string& conninfo() const { return conninfo_; }
    bool ok() const { return !conninfo_.empty(); }

    // The server over TCP, where a role logs in with its password: "host=127.0.0.1 port=N".
    std::string tcp_conninfo() const {
        const size_t at = conninfo_.find(" port=");
        if (at == std::string::npos) return {};
        return "host=127.0.0.1" + conninfo_.substr(at, conninfo_.find(' ', at + 1) - at);
    }

    // A new, empty database; its connection string (on the socket, logged in as its
    // owner when one is given, else as the server's superuser).
    std::string create_database(const std::string& owner = {}) {
        static std::atomic<int> n{0};
        const std::string name = "qt_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
        pg::Connection admin(conninfo_ + " dbname=postgres");
        admin.check_version = false;
        if (!admin.ready() || !admin.run("CREATE DATABASE " + name + (owner.empty() ? "" : " OWNER " + owner))) {
            ADD_FAILURE() << admin.problem();
            return {};
        }
        return conninfo_ + (owner.empty() ? "" : " user=" + owner) + " dbname=" + name;
    }

    // Runs statements as the server's superuser; false (with a test failure) when one fails.
    bool as_superuser(const std::vector<std::string>& statements) {
        pg::Connection admin(conninfo_ + " dbname=postgres");
        admin.check_version = false;
        if (!admin.ready()) return ADD_FAILURE() << admin.problem(), false;
        for (const std::string& sql : statements)
            if (!admin.run(sql)) return ADD_FAILURE() << sql << ": " << admin.problem(), false;
        return true;
    }
    void drop_database(const std::string& conninfo) {
        const size_t at = conninfo.rfind("dbname=");
        if (at == std::string::npos) return;
        pg::drop_idle_connections();
        pg::Connection admin(conninfo_ + " dbname=postgres");
        admin.check_version = false;
        if (admin.ready()) admin.run("DROP DATABASE IF EXISTS " + conninfo.substr(at + 7) + " WITH (FORCE)");
    }

private:
    TestServer() {
#ifdef QINGHE_PG_TEST_STATE
        if (read_state(QINGHE_PG_TEST_STATE)) return;
        // Not under ctest: a server of our own.
        char path[] = "/tmp/qinghe-pg-state-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0) return;
        ::close(fd);
        own_state_ = path;
        const std::string cmd = "cd / && " + std::string(QINGHE_PG_TEST_SCRIPT) + " start " + own_state_ + " " +
                                std::to_string(::getpid());
        if (std::system(cmd.c_str()) != 0 || !read_state(own_state_)) {
            std::remove(own_state_.c_str());
            return;
        }
        owner_ = ::getpid();
        std::atexit([] {
            TestServer& s = get();
            // A death test's child leaves the server to its parent.
            if (s.owner_ != ::getpid()) return;
            pg::drop_idle_connections();
            const std::string stop = "cd / && " + std::string(QINGHE_PG_TEST_SCRIPT) + " stop " + s.own_state_;
            if (std::system(stop.c_str()) != 0) std::fprintf(stderr, "could not stop the test server\n");
        });
#endif
    }
    bool read_state(const std::string& path) {
        std::ifstream in(path);
        std::string line;
        if (!std::getline(in, line) || line.empty()) return false;
        // Drop the dbname: each test gets its own.
        const size_t at = line.find(" dbname=");
        conninfo_ = at == std::string::npos ? line : line.substr(0, at);
        return true;
    }

    std::string conninfo_;
    std::string own_state_;
    pid_t owner_ = 0;
};

// A login role of the test server for one test, with a password for logins over TCP;
// dropped again with the test (after the databases it owns).
class TestRole {
public:
    explicit TestRole(const std::string& what) {
        static std::atomic<int> n{0};
        name_ = "qr_" + what + "_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
        password_ = "密码 '" + std::to_string(::getpid()) + "\\" + std::to_string(n);
        std::string literal = "'";
        for (const char c : password_) literal += c == '\'' ? std::string("''") : std::string(1, c);
        created_ = TestServer::get().as_superuser({"CREATE ROLE " + name_ + " LOGIN PASSWORD " + literal + "'"});
    }
    ~TestRole() {
        pg::drop_idle_connections();
        if (created_) TestServer::get().as_superuser({"DROP ROLE IF EXISTS " + name_});
    }
    TestRole(const TestRole&) = delete;
    TestRole& operator=(const TestRole&) = delete;
    bool ok() const { return created_; }
    const std::string& name() const { return name_; }
    const std::string& password() const { return password_; }

private:
    std::string name_;
    std::string password_;
    bool created_ = false;
};

// The program's schema and a table for every record file, as qinghe-init makes them;
// false (the reason in admin.problem()) when the server refused.
inline bool create_school_tables(pg::Connection& admin) {
    if (!pg::create_schema(admin)) return false;
    for (const RecordLayout* layout : all_layouts()) {
        std::string table(layout->file_name);
        table.resize(table.size() - 4);  // without ".edb"
        if (!pg::create_record_table(admin, table, layout->fields, layout->indexed_fields)) return false;
    }
    return true;
}

// A school's tables in a fresh database of the test server, the data folder's connection
// file pointing at it: `conninfo` names the database, `admin` is a session on it. Fails
// the test fatally when it cannot be made (call it under ASSERT_NO_FATAL_FAILURE).
inline void put_school_on_server(const std::string& folder, std::string& conninfo,
                                 std::unique_ptr<pg::Connection>& admin) {
    ASSERT_TRUE(TestServer::get().ok()) << "no PostgreSQL test server";
    conninfo = TestServer::get().create_database();
    ASSERT_FALSE(conninfo.empty());
    admin = std::make_unique<pg::Connection>(conninfo);
    admin->check_version = false;
    ASSERT_TRUE(admin->ready()) << admin->problem();
    ASSERT_TRUE(create_school_tables(*admin)) << admin->problem();
    std::string problem;
    ASSERT_TRUE(write_connection_file(folder, conninfo, problem)) << problem;
}

// Drops what put_school_on_server made, if it made anything.
inline void drop_school_on_server(const std::string& conninfo, std::unique_ptr<pg::Connection>& admin) {
    if (conninfo.empty()) return;
    admin.reset();
    TestServer::get().drop_database(conninfo);
}

// A data folder of either backend, fresh for each test.
class BackendFolderTest : public RecordFolderTest, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        RecordFolderTest::SetUp();
        if (GetParam() == Backend::Postgres) {
            ASSERT_TRUE(TestServer::get().ok()) << "no PostgreSQL test server";
            conninfo_ = TestServer::get().create_database();
            ASSERT_FALSE(conninfo_.empty());
            admin_ = std::make_unique<pg::Connection>(conninfo_);
            admin_->check_version = false;
            ASSERT_TRUE(admin_->ready()) << admin_->problem();
            ASSERT_TRUE(pg::create_schema(*admin_)) << admin_->problem();
            std::string problem;
            ASSERT_TRUE(write_connection_file(folder_.path().string(), conninfo_, problem)) << problem;
        }
    }
    void TearDown() override {
        if (!conninfo_.empty()) {
            admin_.reset();
            TestServer::get().drop_database(conninfo_);
        }
        RecordFolderTest::TearDown();
    }

    bool on_server() const { return GetParam() == Backend::Postgres; }

    // Creates a record file (an SQLite file, or a table named as the file without ".edb").
    bool create_file(const std::string& name, std::span<const FieldDef> fields,
                     std::span<const std::string_view> indexed = {}) {
        if (!on_server()) return create_record_file(name, fields, indexed);
        return pg::create_record_table(*admin_, table_of(name), fields, indexed);
    }
    bool create_file(const std::string& name, const RecordLayout& layout) {
        return create_file(name, layout.fields, layout.indexed_fields);
    }

    // First column of every row of a query behind the store's back ("NULL" for NULL).
    // `records` in the SQL stands for the file's table; the server runs `pg_sql` when given.
    std::vector<std::string> raw(const std::string& file, const std::string& sql, std::string pg_sql = {}) {
        if (!on_server()) return raw_query(file, sql);
        if (pg_sql.empty()) pg_sql = sql;
        const size_t at = pg_sql.find(" records");
        if (at != std::string::npos) pg_sql.replace(at + 1, 7, pg::table_identifier(table_of(file)));
        std::vector<std::string> rows;
        pg::Result r = admin_->exec(pg_sql);
        EXPECT_TRUE(r) << admin_->problem();
        for (int i = 0; r && i < PQntuples(r.get()); ++i)
            rows.push_back(PQgetisnull(r.get(), i, 0) ? "NULL" : PQgetvalue(r.get(), i, 0));
        return rows;
    }
    bool raw_run(const std::string& file, const std::string& sql, std::string pg_sql = {}) {
        if (!on_server()) return raw_sql(file, sql);
        if (pg_sql.empty()) pg_sql = sql;
        for (size_t at = pg_sql.find(" records"); !file.empty() && at != std::string::npos;
             at = pg_sql.find(" records", at + 1))
            pg_sql.replace(at + 1, 7, pg::table_identifier(table_of(file)));
        return admin_->run(pg_sql);
    }

    static std::string table_of(std::string name) {
        if (name.ends_with(".edb")) name.resize(name.size() - 4);
        return name;
    }

    std::string conninfo_;
    std::unique_ptr<pg::Connection> admin_;
};

}  // namespace qinghe::testing_support
