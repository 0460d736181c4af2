// A server that takes the connection and then says nothing: the desk is told so after
// the connect time limit instead of waiting for ever.
#include <gtest/gtest.h>

#include <string>

#include "store/core/open_errors.h"
#include "store/pg/connection.h"
#include "store/pg/connection_file.h"
#include "silent_listener.h"
#include "store/record_store.h"
#include "temp_folder.h"

namespace qinghe {
namespace {

using testing_support::SilentListener;

TEST(SilentServer, AnOpenFailsNamingTheServerInsteadOfWaitingForEver) {
    SilentListener listener;
    ASSERT_NE(listener.port(), 0);
    testing::TempFolder folder;
    std::string problem;
    const std::string conninfo =
        "host=127.0.0.1 port=" + std::to_string(listener.port()) + " dbname=school user=desk connect_timeout=1";
    ASSERT_TRUE(write_connection_file(folder.path().string(), conninfo, problem)) << problem;

    RecordStore store;
    EXPECT_FALSE(store.open_file((folder.path() / "学生.edb").string()));
    const OpenError& error = RecordStore::last_open_error();
    EXPECT_EQ(error.failure, OpenFailure::Server);
    EXPECT_NE(error.detail.find("127.0.0.1"), std::string::npos) << error.detail;
    pg::drop_idle_connections();
}

// Without a limit of its own in the connection string, a connect still has one.
TEST(SilentServer, AConnectionStringWithoutALimitGetsTheDesksLimit) {
    SilentListener listener;
    ASSERT_NE(listener.port(), 0);
    pg::Connection conn("host=127.0.0.1 port=" + std::to_string(listener.port()) + " dbname=school user=desk");
    conn.check_version = false;
    EXPECT_FALSE(conn.ready());
    EXPECT_NE(conn.problem().find("127.0.0.1"), std::string::npos) << conn.problem();
}

}  // namespace
}  // namespace qinghe
