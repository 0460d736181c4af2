// A change the file refuses (here a trigger of another tool raising an error) fails
// and leaves nothing behind: no transaction stays open to hold the write lock, so
// other programs can write at once and the store's next change goes through.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "record_test_support.h"
#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

using testing_support::raw_query;
using testing_support::raw_sql;

struct RefusedCase {
    const char* name;
    const char* trigger;  // the body after "CREATE TRIGGER refuse "
    std::function<bool(RecordStore&)> change;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedWriteTest : public testing_support::RecordFolderTest,
                         public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedWriteTest, LeavesNoTransactionOpen) {
    const RefusedCase& c = GetParam();
    ASSERT_TRUE(create_record_file("学科.edb", kSubjectLayout));
    ASSERT_TRUE(raw_sql("学科.edb", std::string("CREATE TRIGGER refuse ") + c.trigger +
                                        " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    RecordStore store;
    ASSERT_TRUE(store.open_file("学科"));
    ASSERT_TRUE(store.add_record({Value::text("语文")}));

    EXPECT_FALSE(c.change(store));
    EXPECT_EQ(raw_query("学科.edb", "SELECT \"学科\" FROM records"), std::vector<std::string>{"语文"});
    // No busy timeout on this connection: a lock still held fails it at once.
    EXPECT_TRUE(raw_sql("学科.edb", "BEGIN IMMEDIATE; COMMIT")) << "the store still holds the write lock";

    ASSERT_TRUE(store.add_record({Value::text("数学")}));
    EXPECT_EQ(store.read_text("学科"), "数学");
    EXPECT_EQ(store.record_count(), 2);
    store.close_file();
    EXPECT_EQ(raw_query("学科.edb", "SELECT \"学科\" FROM records ORDER BY id"),
              (std::vector<std::string>{"语文", "数学"}));
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfChange, RefusedWriteTest,
    ::testing::Values(
        RefusedCase{"add", "BEFORE INSERT ON records WHEN NEW.\"学科\" = '坏'",
                    [](RecordStore& s) { return s.add_record({Value::text("坏")}); }},
        RefusedCase{"modify", "BEFORE UPDATE ON records WHEN NEW.\"学科\" = '坏'",
                    [](RecordStore& s) {
                        s.go_first();
                        return s.modify_field("学科", Value::text("坏"));
                    }},
        RefusedCase{"clear", "BEFORE DELETE ON records",
                    [](RecordStore& s) { return s.clear_records(); }}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qinghe
