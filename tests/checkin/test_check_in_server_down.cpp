// The check-in window of a desk whose server stops and comes back: each failed action
// shows one box that names the server and why, the roster and its counters stay as
// they were, and once the server is back the desk carries on with nothing lost.
#include <memory>
#include <string>

#include "checkin_fixture.h"
#include "backend_test_support.h"
#include "own_server.h"
#include "silent_listener.h"
#include "store/pg/connection.h"
#include "store/pg/connection_file.h"
#include "store/pg/schema.h"

namespace qinghe::testing {
namespace {

using testing_support::OwnServer;
using testing_support::SilentListener;

struct CheckInServerDown : CheckInTest {
    void SetUp() override {
        ASSERT_FALSE(server.conninfo().empty()) << "no PostgreSQL server of the test's own";
        pg::Connection admin(server.conninfo());
        admin.check_version = false;
        ASSERT_TRUE(admin.ready()) << admin.problem();
        ASSERT_TRUE(testing_support::create_school_tables(admin)) << admin.problem();
        std::string problem;
        ASSERT_TRUE(write_connection_file(data.path().string(), server.conninfo(), problem)) << problem;
        for (const char* subject : {"英语", "数学"}) data.add("学科.edb", SubjectRecord{subject}.values());
        recharge(10001, "甲", "男", "数学", 5);
        recharge(10002, "乙", "女", "数学", 5);
    }
    void TearDown() override {
        if (window != nullptr) window->close();
        dialogs.verify();
    }

    // How the box names the server: the socket folder and the port.
    QString server_place() const {
        return QString::fromStdString("无法连接数据库服务器 " + server.name());
    }

    OwnServer server;
};

TEST_F(CheckInServerDown, EachFailedActionShowsOneBoxNamingTheServerAndTheRosterStays) {
    open();
    start_class("数学");
    ASSERT_EQ(roster().size(), 2u);
    dialogs.expect_information(kCheckedIn);
    double_click_row(0);
    ASSERT_TRUE(dialogs.done());
    const Rows shown = roster();
    const QStringList counted = counters();
    ASSERT_EQ(counted, (QStringList{"2", "1", "1"}));

    ASSERT_TRUE(server.halt());
    // The first double-click finds the connection gone, the second no server at all:
    // one box each, the action's message over the server and the reason.
    dialogs.expect_failed_write(kCheckInFailed, server_place());
    double_click_row(1);
    EXPECT_TRUE(dialogs.done());
    dialogs.expect_failed_write(kCheckInFailed, server_place());
    double_click_row(1);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(dialogs.shown().size(), 3u);  // 打卡成功 before, and one box per failure
    // The box's last line is the server's (or libpq's) own words.
    EXPECT_GE(dialogs.shown().back().text.count(QLatin1Char('\n')), 2) << dialogs.shown().back().text.toStdString();

    // "上 课" with the server down: a box with the server's own heading, not a missing
    // file, and the roster keeps its rows and counters.
    dialogs.expect_missing_file(server_place() + QString::fromUtf8("：服务器没有运行，或地址不对"));
    start_class("数学");
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(roster(), shown);
    EXPECT_EQ(counters(), counted);

    // The server is back: the idle desk's next actions work at the first try.
    ASSERT_TRUE(server.resume());
    start_class("数学");
    EXPECT_EQ(roster().size(), 2u);
    EXPECT_EQ(roster()[0][5], "已打卡");
    dialogs.expect_information(kCheckedIn);
    double_click_row(1);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(counters(), (QStringList{"2", "2", "0"}));
    EXPECT_EQ(data.rows("打卡.edb").size(), 2u);
    EXPECT_EQ(data.rows("充值.edb")[0][6], "1");
    EXPECT_EQ(data.rows("充值.edb")[1][6], "1");
}

TEST_F(CheckInServerDown, AServerRestartedUnderAnIdleDeskCostsItNothing) {
    open();
    start_class("数学");
    ASSERT_EQ(roster().size(), 2u);
    ASSERT_TRUE(server.halt());
    ASSERT_TRUE(server.resume());
    // The roster reload and the check-in after the restart: no box but the success.
    start_class("数学");
    EXPECT_EQ(roster().size(), 2u);
    dialogs.expect_information(kCheckedIn);
    double_click_row(0);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(roster()[0][5], "已打卡");
    EXPECT_EQ(data.rows("打卡.edb").size(), 1u);
}

// Another program holds the check-in table past the lock timeout: the double-click
// waits for it once more, then one box says the server is busy; the row stays
// unmarked and nothing is written. Once the lock goes, the same double-click works.
TEST_F(CheckInServerDown, ACheckInBehindAHeldLockSaysTheServerIsBusyAndWritesNothing) {
    open();
    start_class("数学");
    pg::Connection other(server.conninfo());
    other.check_version = false;
    ASSERT_TRUE(other.ready()) << other.problem();
    ASSERT_TRUE(other.run("BEGIN"));
    ASSERT_TRUE(other.run("LOCK TABLE " + pg::table_identifier("打卡") + " IN ACCESS EXCLUSIVE MODE"));
    dialogs.expect_failed_write(kCheckInFailed, QString::fromStdString("数据库服务器 " + server.name() + " 正忙"));
    double_click_row(0);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(roster()[0][5], "");
    EXPECT_EQ(counters(), (QStringList{"2", "0", "2"}));
    ASSERT_TRUE(other.run("ROLLBACK"));
    EXPECT_TRUE(data.rows("打卡.edb").empty());
    EXPECT_EQ(data.rows("充值.edb")[0][6], "0");

    dialogs.expect_information(kCheckedIn);
    double_click_row(0);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(roster()[0][5], "已打卡");
}

// A server that takes the connection and never answers: the window opens after the
// connect time limit with one box naming the server and why, instead of hanging.
struct CheckInSilentServer : WindowTest {};

TEST_F(CheckInSilentServer, TheWindowOpensWithOneBoxInsteadOfHanging) {
    SilentListener listener;
    ASSERT_NE(listener.port(), 0);
    WindowTest& desk = *this;
    std::string problem;
    const std::string conninfo =
        "host=127.0.0.1 port=" + std::to_string(listener.port()) + " dbname=school user=desk connect_timeout=1";
    ASSERT_TRUE(write_connection_file(desk.data.path().string(), conninfo, problem)) << problem;
    desk.dialogs.expect_missing_file(QString::fromStdString(
        "无法连接数据库服务器 127.0.0.1:" + std::to_string(listener.port()) + "：服务器没有回应（连接超时）"));
    CheckInWindow* window = desk.windows.open<CheckInWindow>(desk.context);
    EXPECT_TRUE(desk.dialogs.done());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->组合框学科->count(), 0);
    window->close();
    pg::drop_idle_connections();
}

}  // namespace
}  // namespace qinghe::testing
