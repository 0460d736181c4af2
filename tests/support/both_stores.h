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
        ASSERT_NO_FATAL_FAILURE(testing_support::put_school_on_server(this->data.path().string(), conninfo, admin));
        ASSERT_TRUE(folder_uses_server("."));
    }
    void TearDown() override { testing_support::drop_school_on_server(conninfo, admin); }

    std::string conninfo;
    std::unique_ptr<pg::Connection> admin;
};

}  // namespace qinghe::testing
