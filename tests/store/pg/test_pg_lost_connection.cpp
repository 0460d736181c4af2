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

#include "record_test_support.h"
#include "store/core/server_problems.h"
#include "store/core/layouts.h"
#include "store/pg/connection_file.h"
#include "store/pg/connection.h"
#include "store/pg/schema.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

// A throwaway server started for one test and removed after it.
class OwnServer {
public:
    OwnServer() {
        char path[] = "/tmp/qinghe-pg-state-XXXXXX";
        const int fd = ::mkstemp(path);
        if (fd < 0) return;
        ::close(fd);
        state_ = path;
        if (!script(("start " + state_ + " " + std::to_string(::getpid())).c_str(), false)) return;
        std::ifstream in(state_);
        std::getline(in, conninfo_);
    }
    ~OwnServer() {
        pg::drop_idle_connections();
        script("stop");
        std::remove(state_.c_str());
    }
    bool halt() { return script("halt"); }
    bool resume() { return script("resume"); }
    const std::string& conninfo() const { return conninfo_; }
    // The socket folder, which names the server in messages.
    std::string host() const { return conninfo_.substr(5, conninfo_.find(' ') - 5); }

private:
    bool script(const char* command, bool with_state = true) {
        const std::string cmd = "cd / && " + std::string(QINGHE_PG_TEST_SCRIPT) + " " + command +
                                (with_state ? " " + state_ : std::string());
        return std::system(cmd.c_str()) == 0;
    }
    std::string state_;
    std::string conninfo_;
};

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

TEST_F(LostConnectionTest, TheDeskIsToldWhichServerFailedAndTheNextActionConnectsAgain) {
    std::vector<std::string> shown;
    set_server_problem_presenter([&](const std::string& text) { shown.push_back(text); });
    RecordStore store;
    ASSERT_TRUE(store.open_file("打卡")) << open_error_text(RecordStore::last_open_error());
    ASSERT_TRUE(store.add_record(check_in(1)));

    ASSERT_TRUE(server.halt());
    EXPECT_FALSE(store.add_record(check_in(2)));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(server.host()), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("连接中断"), std::string::npos) << shown[0];
    // While the server is down every action fails and says so.
    EXPECT_FALSE(store.add_record(check_in(3)));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[1].find("无法连接"), std::string::npos) << shown[1];

    ASSERT_TRUE(server.resume());
    ASSERT_TRUE(store.add_record(check_in(4)));
    EXPECT_EQ(store.record_count(), 2);
    EXPECT_EQ(store.read_number("学号"), 4);
    EXPECT_EQ(numbers_on_server(), (std::vector<std::string>{"1", "4"}));
    EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
}  // namespace qinghe
