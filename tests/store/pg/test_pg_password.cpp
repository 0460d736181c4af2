// A desk that logs in to its server over the network with a password, as a school's
// desks do: the password in the connection file, or in a password file of libpq's
// (~/.pgpass, here named by PGPASSFILE), and a wrong or missing one told with the server;
// a server whose certificate the desk checks before it sends the password.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "backend_test_support.h"
#include "store/core/layouts.h"
#include "store/pg/connection.h"
#include "store/pg/connection_file.h"
#include "store/pg/desk_transactions.h"
#include "store/record_store.h"
#include "store/school_copy.h"

namespace qinghe {
namespace {

using testing_support::TestRole;
using testing_support::TestServer;

// A connection string value in single quotes, as libpq reads it back.
std::string quoted(const std::string& value) {
    std::string q = "'";
    for (const char c : value) {
        if (c == '\\' || c == '\'') q += '\\';
        q += c;
    }
    return q + "'";
}

// One field of a line of a password file: ':' and '\' escaped.
std::string pgpass_field(const std::string& value) {
    std::string out;
    for (const char c : value) {
        if (c == ':' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A school on a fresh database owned by a role with a password; the desk's data folder
// reaches it over TCP.
class PasswordTest : public testing_support::RecordFolderTest {
protected:
    void SetUp() override {
        RecordFolderTest::SetUp();
        ASSERT_TRUE(TestServer::get().ok());
        ASSERT_TRUE(role_.ok());
        socket_conninfo_ = TestServer::get().create_database(role_.name());
        ASSERT_FALSE(socket_conninfo_.empty());
        std::string error;
        ASSERT_TRUE(create_school_on_server(socket_conninfo_, error)) << error;
        const std::string database = socket_conninfo_.substr(socket_conninfo_.rfind("dbname=") + 7);
        tcp_ = TestServer::get().tcp_conninfo();
        ASSERT_FALSE(tcp_.empty());
        port_ = tcp_.substr(tcp_.find("port=") + 5);
        database_ = database;
        tcp_ += " dbname=" + database + " user=" + role_.name();
        unsetenv("PGPASSFILE");
        unsetenv("PGSSLROOTCERT");
    }
    void TearDown() override {
        unsetenv("PGPASSFILE");
        unsetenv("PGSSLROOTCERT");
        TestServer::get().drop_database(socket_conninfo_);
        RecordFolderTest::TearDown();
    }

    void use_connection_file(const std::string& conninfo) {
        pg::drop_idle_connections();
        std::string problem;
        ASSERT_TRUE(write_connection_file(folder_.path().string(), conninfo, problem)) << problem;
    }

    // What a desk does first: opens the student register and adds a student; the
    // reason when it could not.
    std::string add_a_student() {
        RecordStore students;
        if (!students.open_file("学生")) return open_error_text(RecordStore::last_open_error());
        std::string problem;
        if (!server_add_student(folder_.path().string(), "甲", true, "一中", "", "", problem)) return problem;
        return {};
    }

    TestRole role_{"desk"};
    std::string socket_conninfo_, tcp_, port_, database_;
};

TEST_F(PasswordTest, APasswordInTheOwnerOnlyConnectionFileLogsTheDeskIn) {
    use_connection_file(tcp_ + " password=" + quoted(role_.password()));
    EXPECT_EQ(add_a_student(), "");
    RecordStore students;
    ASSERT_TRUE(students.open_file("学生"));
    EXPECT_EQ(students.record_count(), 1);
}

TEST_F(PasswordTest, APasswordFileNamedByPgpassfileLogsTheDeskIn) {
    const std::string pgpass = (folder_.path() / "pgpass").string();
    {
        std::ofstream out(pgpass);
        // A line for another database first: the one for this server's is found.
        out << "127.0.0.1:" << port_ << ":other:" << role_.name() << ":wrong\n"
            << "127.0.0.1:" << port_ << ":" << database_ << ":" << role_.name() << ":"
            << pgpass_field(role_.password()) << "\n";
    }
    ASSERT_EQ(::chmod(pgpass.c_str(), 0600), 0);
    setenv("PGPASSFILE", pgpass.c_str(), 1);
    use_connection_file(tcp_);
    EXPECT_EQ(add_a_student(), "");
}

TEST_F(PasswordTest, AWrongOrMissingPasswordIsToldWithTheServerAndChangesNothing) {
    struct Case {
        std::string conninfo_tail;
        std::string reason;  // libpq's words, kept on the message
    };
    const Case cases[] = {
        {" password=" + quoted(role_.password() + "x"), "password authentication failed"},
        {"", "no password supplied"},
    };
    // No password file of the test machine's user is read.
    setenv("PGPASSFILE", (folder_.path() / "none").c_str(), 1);
    for (const Case& c : cases) {
        use_connection_file(tcp_ + c.conninfo_tail);
        const std::string problem = add_a_student();
        EXPECT_NE(problem.find("127.0.0.1:" + port_), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        const ServerCheckIn r = server_check_in(folder_.path().string(), {10001, "甲", "男", "数学", make_datetime(2024, 3, 1, 9)});
        EXPECT_EQ(r.outcome, CheckInOutcome::Failed);
        EXPECT_NE(r.problem.find("127.0.0.1:" + port_), std::string::npos) << r.problem;
        ASSERT_TRUE(std::filesystem::remove(folder_.path() / std::string(kConnectionFileName)));
    }
    pg::Connection owner(socket_conninfo_);
    ASSERT_TRUE(owner.ready()) << owner.problem();
    pg::Result r = owner.exec("SELECT count(*) FROM qinghe.\"学生\"");
    ASSERT_TRUE(r);
    EXPECT_STREQ(PQgetvalue(r.get(), 0, 0), "0");
}

}  // namespace
}  // namespace qinghe

namespace qinghe {
namespace {

// The test server's folder (its socket folder), where its roots are.
std::string server_folder() {
    const std::string& c = testing_support::TestServer::get().conninfo();
    return c.substr(5, c.find(' ') - 5);
}

TEST_F(PasswordTest, TheDeskVerifiesItsServersCertificateBeforeItLogsIn) {
    const std::string password = " password=" + quoted(role_.password());
    const std::string root = server_folder() + "/ca.crt";
    // The connection file as the set-up writes it for a TCP host, with the school's
    // root where libpq looks for it.
    setenv("PGSSLROOTCERT", root.c_str(), 1);
    use_connection_file(with_verified_server(tcp_ + password));
    EXPECT_EQ(add_a_student(), "");
    {
        std::string conninfo, problem;
        ASSERT_TRUE(read_connection_file(folder_.path().string(), conninfo, problem)) << problem;
        EXPECT_NE(conninfo.find("sslmode=verify-full"), std::string::npos) << conninfo;
        pg::Connection desk(conninfo);
        ASSERT_TRUE(desk.ready()) << desk.problem();
        pg::Result ssl = desk.exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()");
        ASSERT_TRUE(ssl) << desk.problem();
        EXPECT_STREQ(PQgetvalue(ssl.get(), 0, 0), "t");
    }
    unsetenv("PGSSLROOTCERT");
    ASSERT_TRUE(std::filesystem::remove(folder_.path() / std::string(kConnectionFileName)));
    struct Case {
        std::string conninfo;
        std::string reason;
    };
    const std::string verified = " sslmode=verify-full sslrootcert=";
    const Case cases[] = {
        // Another server posing as the school's: its certificate is not signed by the school's root.
        {tcp_ + password + verified + server_folder() + "/other-ca.crt", "无法验证服务器的身份（证书）"},
        // The school's certificate, but for another name than the desk asked for.
        {"hostaddr=127.0.0.1 host=qinghe-server.invalid port=" + port_ + " dbname=" + database_ + " user=" +
             role_.name() + password + verified + root,
         "服务器的证书不是发给这个地址的"},
        // The desk has no root to check it with.
        {tcp_ + password + verified + (folder_.path() / "none.crt").string(), "本机没有用来验证服务器证书的根证书"},
    };
    for (const Case& c : cases) {
        use_connection_file(c.conninfo);
        const std::string problem = add_a_student();
        EXPECT_NE(problem.find(":" + port_ + "：" + c.reason), std::string::npos) << problem;
        ASSERT_TRUE(std::filesystem::remove(folder_.path() / std::string(kConnectionFileName)));
    }
    pg::Connection owner(socket_conninfo_);
    ASSERT_TRUE(owner.ready()) << owner.problem();
    pg::Result r = owner.exec("SELECT count(*) FROM qinghe.\"学生\"");
    ASSERT_TRUE(r);
    EXPECT_STREQ(PQgetvalue(r.get(), 0, 0), "1");
}

}  // namespace
}  // namespace qinghe
