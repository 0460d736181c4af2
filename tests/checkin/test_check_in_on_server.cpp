// A check-in in a data folder on a PostgreSQL server: the record and the hour in one
// server transaction, and a check-in another desk already made that day refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend_test_support.h"
#include "checkin/checkin_records.h"
#include "store/core/layouts.h"
#include "store/record_store.h"
#include "store/core/records.h"

namespace qinghe {
namespace {

using testing_support::Backend;

class CheckInOnServer : public testing_support::BackendFolderTest {};

TEST_P(CheckInOnServer, WritesTheRecordAndChargesTheHourInOneServerTransaction) {
    ASSERT_TRUE(create_file("打卡.edb", kCheckInLayout));
    ASSERT_TRUE(create_file("充值.edb", kRechargeLayout));
    ASSERT_TRUE(create_file("变更记录.edb", kLedgerLayout));
    {
        RecordStore store;
        ASSERT_TRUE(store.open_file("充值"));
        ASSERT_TRUE(store.add_record(
            RechargeRecord{10001, "甲", "男", make_datetime(2024, 1, 5, 10), "英语", 10, 0}.values()));
        ASSERT_TRUE(store.add_record(
            RechargeRecord{10001, "甲", "男", make_datetime(2024, 1, 6, 10), "数学", 10, 2}.values()));
    }
    const CheckInRecord record{10001, "甲", "男", "数学", make_datetime(2024, 3, 1, 9)};
    EXPECT_EQ(check_in(record), CheckInResult::CheckedIn);
    EXPECT_EQ(raw("充值.edb", "SELECT \"已用\" FROM records ORDER BY id"), (std::vector<std::string>{"0", "3"}));
    EXPECT_EQ(raw("打卡.edb", "SELECT \"学科\" FROM records ORDER BY id"), std::vector<std::string>{"数学"});

    // The same student and subject again that day, as a second desk would: refused, and
    // neither table changed.
    EXPECT_EQ(check_in(record), CheckInResult::AlreadyToday);
    EXPECT_EQ(raw("充值.edb", "SELECT \"已用\" FROM records ORDER BY id"), (std::vector<std::string>{"0", "3"}));
    EXPECT_EQ(raw("打卡.edb", "SELECT count(*) FROM records"), std::vector<std::string>{"1"});
}

INSTANTIATE_TEST_SUITE_P(Server, CheckInOnServer, ::testing::Values(Backend::Postgres), testing_support::backend_name);

}  // namespace
}  // namespace qinghe
