// A server that takes the connection and then says nothing: the desk is told so after
// the connect time limit instead of waiting for ever.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "store/core/open_errors.h"
#include "store/pg/connection.h"
#include "store/pg/connection_file.h"
#include "store/record_store.h"
#include "temp_folder.h"

namespace qinghe {
namespace {

// A listening socket on the loopback address that never accepts or answers: the
// kernel completes the connection, the "server" stays silent.
class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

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
