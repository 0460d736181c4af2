// count_by_month: the records a filter selects counted by the month of a date-time
// field in one query of the store, the same counts as reading them one by one, on
// SQLite files and on a PostgreSQL server.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "backend_test_support.h"
#include "store/core/layouts.h"
#include "store/core/records.h"
#include "store/core/text_forms.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

using testing_support::Backend;
using Months = std::array<int64_t, 12>;

class MonthCounts : public testing_support::BackendFolderTest {
protected:
    void SetUp() override {
        BackendFolderTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(create_file("打卡.edb", kCheckInLayout));
        RecordStore store;
        ASSERT_TRUE(store.open_file("打卡"));
        // The edges of the year and of its months, and a year of random moments.
        for (const DateTime at : {make_datetime(2023, 12, 31, 23, 59, 59), make_datetime(2024, 1, 1),
                                  make_datetime(2024, 2, 29, 23, 59, 59), make_datetime(2024, 3, 1),
                                  make_datetime(2024, 12, 31, 23, 59, 59), make_datetime(2025, 1, 1)})
            ASSERT_TRUE(store.add_record(CheckInRecord{1, "甲", "男", "英语", at}.values()));
        std::mt19937 rng(3);
        std::uniform_int_distribution<int64_t> second(make_datetime(2023, 6, 1).seconds,
                                                      make_datetime(2025, 6, 1).seconds);
        for (int i = 0; i < 300; ++i) {
            const char* subject = i % 3 == 0 ? "数学" : "英语";
            ASSERT_TRUE(store.add_record(CheckInRecord{double(i), "乙", "女", subject, DateTime{second(rng)}}.values()));
        }
    }

    // The same counts from the records one by one.
    static Months read_one_by_one(RecordStore& store, const Filter& filter) {
        Months months{};
        store.go_first();
        while (store.find_next(filter)) {
            ++months[static_cast<size_t>(to_civil(store.read_datetime(field::打卡)).month - 1)];
            if (!store.skip()) break;
        }
        store.go_first();
        return months;
    }
};

TEST_P(MonthCounts, CountsWhatReadingOneByOneCounts) {
    RecordStore store;
    ASSERT_TRUE(store.open_file("打卡"));
    const Condition year = Condition::date_within(std::string(field::打卡), make_datetime(2024, 1, 1),
                                                  make_datetime(2024, 12, 31));
    for (const Filter& filter : {Filter{year}, Filter{year, Condition::text_equals("学科", "数学")},
                                 Filter{Condition::date_within("打卡", make_datetime(2024, 2, 29),
                                                               make_datetime(2024, 3, 1))}}) {
        const Months expected = read_one_by_one(store, filter);
        const auto counted = store.count_by_month(filter, field::打卡);
        ASSERT_TRUE(counted.has_value());
        EXPECT_EQ(*counted, expected);
    }
    const auto edges = store.count_by_month(Filter{Condition::date_within("打卡", make_datetime(2024, 2, 29),
                                                                           make_datetime(2024, 3, 1))},
                                            field::打卡);
    ASSERT_TRUE(edges);
    EXPECT_GE((*edges)[1], 1);  // 2-29 23:59:59 in February
    EXPECT_GE((*edges)[2], 1);  // 3-1 00:00:00 in March
    // The cursor stays where it was.
    store.go_first();
    ASSERT_TRUE(store.skip());
    const std::string second = store.read_display(field::打卡);
    ASSERT_TRUE(store.count_by_month(Filter{year}, field::打卡));
    EXPECT_EQ(store.read_display(field::打卡), second);
}

TEST_P(MonthCounts, WithoutARangeOfDaysOnTheFieldTheCallerReads) {
    RecordStore store;
    ASSERT_TRUE(store.open_file("打卡"));
    EXPECT_FALSE(store.count_by_month(Filter{Condition::text_equals("学科", "数学")}, field::打卡));
    EXPECT_FALSE(store.count_by_month(Filter{}, field::打卡));
}

INSTANTIATE_TEST_SUITE_P(Stores, MonthCounts, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         testing_support::backend_name);

}  // namespace
}  // namespace qinghe
