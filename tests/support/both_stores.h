#pragma once
// Window tests that read records run on both stores: a data folder of record files,
// or one whose connection file points at a fresh database on the tests' throwaway
// PostgreSQL server. The test program needs tests/store on its include path and runs
// as a PG test.
#include <memory>
#include <string>

#include "backend_test_support.h"
#include "window_fixture.h"

namespace qinghe::testing {

using testing_support::Backend;
using testing_support::backend_name;

template <typename Base>
struct OnBothStores : Base, ::testing::WithParamInterface<Backend> {
    void SetUp() override {
        if (GetParam() == Backend::Sqlite) {
            this->data.create_all();
            return;
        }
        auto& server = testing_support::TestServer::get();
        ASSERT_TRUE(server.ok()) << "no PostgreSQL test server";
        conninfo = server.create_database();
        ASSERT_FALSE(conninfo.empty());
        admin = std::make_unique<pg::Connection>(conninfo);
        admin->check_version = false;
        ASSERT_TRUE(admin->ready()) << admin->problem();
        ASSERT_TRUE(testing_support::create_school_tables(*admin)) << admin->problem();
        std::string problem;
        ASSERT_TRUE(write_connection_file(this->data.path().string(), conninfo, problem)) << problem;
        ASSERT_TRUE(folder_uses_server("."));
    }
    void TearDown() override {
        if (conninfo.empty()) return;
        admin.reset();
        testing_support::TestServer::get().drop_database(conninfo);
    }

    std::string conninfo;
    std::unique_ptr<pg::Connection> admin;
};

}  // namespace qinghe::testing
