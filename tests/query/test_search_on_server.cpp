// A search on a server that keeps the desk waiting (another program holds the table):
// the busy cursor shows, the window keeps painting, and Esc has the server cancel the
// search, which then says so in one box and leaves the list as it was.
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <memory>
#include <string>

#include "backend_test_support.h"
#include "own_server.h"
#include "query_fixture.h"
#include "store/pg/connection.h"
#include "store/pg/connection_file.h"
#include "store/pg/schema.h"
#include "store/core/server_problems.h"
#include "ui/server_wait.h"

namespace qinghe::testing {
namespace {

using testing_support::TestServer;

struct SearchOnServer : QueryWindowTest {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testing_support::put_school_on_server(data.path().string(), conninfo, admin));
        data.add("打卡.edb", check_in(10001, "甲", "男", "数学", make_datetime(2024, 3, 1, 9)));
        install_server_wait();
        open_window();
    }
    void TearDown() override {
        set_server_wait({});
        window->close();
        testing_support::drop_school_on_server(conninfo, admin);
    }

    // Whether a statement of another session waits for a lock.
    bool a_search_waits_for_the_lock() {
        pg::Connection look(conninfo);
        look.check_version = false;
        pg::Result r = look.ready() ? look.exec("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = "
                                                "'Lock' AND datname = current_database()")
                                    : nullptr;
        return r && std::string(PQgetvalue(r.get(), 0, 0)) != "0";
    }

    std::string conninfo;
    std::unique_ptr<pg::Connection> admin;
};

TEST_F(SearchOnServer, EscCancelsASearchTheServerKeepsWaitingAndTheListStays) {
    retype(window->编辑框姓名, "甲");
    press(window->按钮打卡姓名);
    const Rows before = list_rows(window->超级列表框打卡);
    ASSERT_EQ(before.size(), 1u);

    ASSERT_TRUE(admin->run("BEGIN"));
    ASSERT_TRUE(admin->run("LOCK TABLE " + pg::table_identifier("打卡") + " IN ACCESS EXCLUSIVE MODE"));
    bool cursor_was_busy = false;
    // Runs while the window waits: once the search is seen waiting on the server,
    // the person at the desk presses Esc.
    QTimer::singleShot(0, [&] {
        while (!a_search_waits_for_the_lock()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QCursor* cursor = QGuiApplication::overrideCursor();
        cursor_was_busy = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
        QTest::keyClick(window, Qt::Key_Escape);
    });
    dialogs.expect_missing_file(QString::fromStdString(
        "在数据库服务器 " + testing_support::server_name_of(TestServer::get().conninfo()) + " 上的查询已取消（按了 Esc）"));
    window->日期框1->setDate(QDate(2024, 1, 1));
    press(window->按钮打卡时间);
    EXPECT_TRUE(cursor_was_busy);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window->isVisible());  // the Esc went to the search, not to the window
    EXPECT_EQ(list_rows(window->超级列表框打卡), before);
    ASSERT_TRUE(admin->run("ROLLBACK"));
}

}  // namespace
}  // namespace qinghe::testing
