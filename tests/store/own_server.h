#pragma once
// A throwaway PostgreSQL server started for one test and removed after it, for the
// tests that stop a server under a desk: never the one the other tests share.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "store/pg/connection.h"

namespace qinghe::testing_support {

// How the desk's messages name the server of a connection string: "<host>:<port>".
inline std::string server_name_of(const std::string& conninfo) {
    const auto value = [&](const std::string& key) {
        const size_t at = conninfo.find(key + "=");
        if (at == std::string::npos) return std::string();
        const size_t from = at + key.size() + 1;
        return conninfo.substr(from, conninfo.find(' ', from) - from);
    };
    return value("host") + ":" + value("port");
}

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
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    // Stops the server at once, as a crash or a pulled cable would, keeping its data.
    bool halt() { return script("halt"); }
    // Starts a halted server again on the same data.
    bool resume() { return script("resume"); }
    const std::string& conninfo() const { return conninfo_; }
    // The socket folder, which names the server in messages.
    std::string host() const { return conninfo_.substr(5, conninfo_.find(' ') - 5); }
    // "<socket folder>:<port>", as the messages name the server.
    std::string name() const { return server_name_of(conninfo_); }

private:
    bool script(const char* command, bool with_state = true) {
        const std::string cmd = "cd / && " + std::string(QINGHE_PG_TEST_SCRIPT) + " " + command +
                                (with_state ? " " + state_ : std::string());
        return std::system(cmd.c_str()) == 0;
    }
    std::string state_;
    std::string conninfo_;
};

}  // namespace qinghe::testing_support
