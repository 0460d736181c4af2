// A server that stops while a desk works on it: nothing acknowledged is lost, the
// desk is told which server failed and why, and its next action connects again.
// Each test stops a server of its own, never the one the other tests share.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "own_server.h"
#include "record_test_support.h"
#include "store/core/server_problems.h"
#include "store/core/layouts.h"
#include "store/pg/connection_file.h"
#include "store/pg/connection.h"
#include "store/pg/schema.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

using testing_support::OwnServer;

class LostConnectionTest : public testing_support::RecordFolderTest {
protected:
    void SetUp() override {
        RecordFolderTest::SetUp();
        ASSERT_FALSE(server.conninfo().empty());
        pg::Connection admin(server.conninfo());
        admin.check_version = false;
        ASSERT_TRUE(admin.ready()) << admin.problem();
        ASSERT_TRUE(admin.run("BEGIN") && pg::create_schema(admin) &&
                    pg::create_record_table(admin, "打卡", kCheckInLayout.fields) && admin.run("COMMIT"))
            << admin.problem();
        std::string problem;
        ASSERT_TRUE(write_connection_file(folder_.path().string(), server.conninfo(), problem)) << problem;
    }
    void TearDown() override {
        set_server_problem_presenter(nullptr);
        RecordFolderTest::TearDown();
    }

    std::vector<std::string> numbers_on_server() {
        pg::Connection c(server.conninfo());
        std::vector<std::string> out;
        if (!c.ready()) return out;
        pg::Result r = c.exec("SELECT \"学号\" FROM qinghe.\"打卡\" ORDER BY id");
        for (int i = 0; r && i < PQntuples(r.get()); ++i) out.push_back(PQgetvalue(r.get(), i, 0));
        return out;
    }

    static std::vector<Value> check_in(int number) {
        return {Value::number(number), Value::text("甲"), Value::text("男"), Value::text("数学"),
                Value::datetime(make_datetime(2024, 3, 1, 8))};
    }

    OwnServer server;
};

TEST_F(LostConnectionTest, AServerStoppedInTheMiddleOfWritesLosesNothingAcknowledged) {
    pg::drop_idle_connections();
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(acks[0]);
        set_server_problem_presenter([](const std::string&) {});
        RecordStore store;
        if (!store.open_file("打卡")) ::_exit(1);
        // Appends until the server is gone; reports each append once it returned true.
        for (int i = 1; store.add_record(check_in(i)); ++i)
            if (::write(acks[1], &i, sizeof i) != sizeof i) ::_exit(1);
        ::_exit(0);
    }
    ::close(acks[1]);
    std::set<int> acknowledged;
    int i = 0;
    while (acknowledged.size() < 200 && ::read(acks[0], &i, sizeof i) == sizeof i) acknowledged.insert(i);
    ASSERT_EQ(acknowledged.size(), 200u);
    ASSERT_TRUE(server.halt());
    while (::read(acks[0], &i, sizeof i) == sizeof i) acknowledged.insert(i);
    ::close(acks[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_TRUE(server.resume());
    const std::vector<std::string> stored = numbers_on_server();
    std::set<int> found;
    for (const std::string& s : stored) found.insert(std::stoi(s));
    for (const int n : acknowledged) EXPECT_TRUE(found.count(n)) << "acknowledged check-in " << n << " lost";
    // At most the one append under way when the server stopped may have been committed
    // without the desk hearing of it.
    EXPECT_LE(stored.size(), acknowledged.size() + 1);
    EXPECT_EQ(found.size(), stored.size());
}

// The first line of a problem text, and whether a second (the server's own words) follows.
std::string heading(const std::string& text) { return text.substr(0, text.find('\n')); }
bool has_raw_line(const std::string& text) {
    const size_t at = text.find('\n');
    return at != std::string::npos && at + 1 < text.size();
}

TEST_F(LostConnectionTest, EachFailedChangeSaysOnceWhichServerAndWhyAndTheNextActionConnectsAgain) {
    std::vector<std::string> shown;
    set_server_problem_presenter([&](const std::string& text) { shown.push_back(text); });
    RecordStore store;
    ASSERT_TRUE(store.open_file("打卡")) << open_error_text(RecordStore::last_open_error());
    ASSERT_TRUE(store.add_record(check_in(1)));

    ASSERT_TRUE(server.halt());
    // The action's own box says it, once: nothing is shown from inside the store.
    EXPECT_FALSE(store.add_record(check_in(2)));
    const std::string expected_heading = "无法连接数据库服务器 " + server.name() + "：";
    EXPECT_TRUE(heading(RecordStore::last_write_problem()).starts_with(expected_heading))
        << RecordStore::last_write_problem();
    EXPECT_TRUE(has_raw_line(RecordStore::last_write_problem())) << RecordStore::last_write_problem();
    // While the server is down every change fails and says so, with the same heading.
    EXPECT_FALSE(store.add_record(check_in(3)));
    EXPECT_EQ(heading(RecordStore::last_write_problem()),
              expected_heading + "服务器没有运行，或地址不对")
        << RecordStore::last_write_problem();
    EXPECT_TRUE(shown.empty()) << shown.front();

    ASSERT_TRUE(server.resume());
    ASSERT_TRUE(store.add_record(check_in(4)));
    EXPECT_EQ(store.record_count(), 2);
    EXPECT_EQ(store.read_number("学号"), 4);
    EXPECT_EQ(numbers_on_server(), (std::vector<std::string>{"1", "4"}));
    EXPECT_TRUE(shown.empty());
}

// A server restarted while the desk sat idle: its kept connections are dead, and the
// desk's next read and write find that out and connect again without a word.
TEST_F(LostConnectionTest, AnIdleDeskCarriesOnAfterTheServerRestarts) {
    std::vector<std::string> shown;
    set_server_problem_presenter([&](const std::string& text) { shown.push_back(text); });
    {
        RecordStore store;
        ASSERT_TRUE(store.open_file("打卡"));
        for (int i = 1; i <= 3; ++i) ASSERT_TRUE(store.add_record(check_in(i)));
    }
    ASSERT_TRUE(server.halt());
    ASSERT_TRUE(server.resume());

    RecordStore store;  // on a kept connection the restart ended
    ASSERT_TRUE(store.open_file("打卡")) << open_error_text(RecordStore::last_open_error());
    std::vector<double> read;
    const int64_t count = store.record_count();
    for (int64_t i = 0; i < count; ++i, store.skip()) read.push_back(store.read_number("学号"));
    EXPECT_FALSE(store.read_failed());
    EXPECT_EQ(read, (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(store.add_record(check_in(4))) << RecordStore::last_write_problem();
    EXPECT_TRUE(shown.empty()) << shown.front();
}

// A read cut off by a stopped server is a failure with the server's reason, never the
// end of the records: a roster of 0 students is not shown for a server that is down.
TEST_F(LostConnectionTest, AReadOnAStoppedServerFailsWithTheServerNamedInsteadOfEndingTheRecords) {
    {
        RecordStore store;
        ASSERT_TRUE(store.open_file("打卡"));
        for (int i = 1; i <= 3; ++i) ASSERT_TRUE(store.add_record(check_in(i)));
    }
    RecordStore store;
    ASSERT_TRUE(store.open_file("打卡"));
    ASSERT_TRUE(server.halt());
    store.go_first();
    EXPECT_FALSE(store.skip());
    ASSERT_TRUE(store.read_failed());
    const OpenError& why = RecordStore::last_open_error();
    EXPECT_EQ(why.failure, OpenFailure::Server);
    EXPECT_TRUE(why.detail.starts_with("无法连接数据库服务器 " + server.host())) << why.detail;
    EXPECT_TRUE(has_raw_line(why.detail)) << why.detail;
}

}  // namespace
}  // namespace qinghe
