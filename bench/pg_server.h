#pragma once
// The ten-year data set copied to a PostgreSQL server, once per run, and a data folder
// whose connection file points there: what the benchmarks on the server share. The
// server is the one QINGHE_BENCH_PG names (a libpq connection string of an empty
// database), or else a throwaway one on a Unix socket, stopped at exit.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "store/pg/connection_file.h"
#include "store/pg/connection.h"
#include "store/school_copy.h"

namespace qinghe {

// The data set on the server, and a data folder whose connection file points there.
class OnServer {
public:
    static OnServer& get() {
        static OnServer s;
        return s;
    }
    bool ready() const { return ready_; }
    std::string desk_file(const char* name) const { return (desk_ / name).string(); }
    const std::string& desk() const { return desk_str_; }
    const std::filesystem::path& desk_folder() const { return desk_; }
    pg::Connection& bare() { return *bare_; }

    ~OnServer() {
        bare_.reset();
        pg::drop_idle_connections();
        std::error_code ec;
        if (!desk_.empty()) std::filesystem::remove_all(desk_, ec);
        if (!state_.empty()) {
            const std::string cmd = "cd / && " + std::string(QINGHE_PG_SERVER_SCRIPT) + " stop " + state_;
            if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not stop the benchmark server\n");
        }
    }

private:
    OnServer() {
        if (!TenYears::get().ready()) return;
        std::string conninfo;
        if (const char* given = std::getenv("QINGHE_BENCH_PG")) {
            conninfo = given;
        } else {
            char path[] = "/tmp/qinghe-pg-bench-XXXXXX";
            const int fd = ::mkstemp(path);
            if (fd < 0) return;
            ::close(fd);
            state_ = path;
            const std::string cmd = "cd / && " + std::string(QINGHE_PG_SERVER_SCRIPT) + " start " + state_;
            if (std::system(cmd.c_str()) != 0) return;
            std::ifstream in(state_);
            std::getline(in, conninfo);
        }
        const auto start = std::chrono::steady_clock::now();
        std::vector<CopiedFile> copied;
        std::string error;
        const std::string folder = std::filesystem::path(TenYears::get().file("打卡.edb")).parent_path().string();
        if (!copy_school_to_server(folder, conninfo, copied, error)) {
            std::fprintf(stderr, "copy to the server FAILED: %s\n", error.c_str());
            return;
        }
        std::string tmpl = (std::filesystem::temp_directory_path() / "qinghe-bench-desk-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        desk_ = tmpl;
        desk_str_ = desk_.string();
        if (!write_connection_file(desk_str_, conninfo, error)) return;
        bare_ = std::make_unique<pg::Connection>(conninfo);
        ready_ = bare_->ready() && bare_->run("VACUUM ANALYZE qinghe.\"打卡\"") &&
                 bare_->run("VACUUM ANALYZE qinghe.\"充值\"");
        std::fprintf(stderr, "ten-year data set copied to the server in %.1f s\n",
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    std::filesystem::path desk_;
    std::string desk_str_;
    std::string state_;
    std::unique_ptr<pg::Connection> bare_;
    bool ready_ = false;
};

}  // namespace qinghe
