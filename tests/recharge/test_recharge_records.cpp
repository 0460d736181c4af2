// Whose records a balance counts: exactly those whose 学号 shows as the shown number,
// however SQLite narrows the search first.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "data_folder.h"
#include "recharge/recharge_records.h"
#include "store/sqlite/record_file.h"
#include "store/core/text_forms.h"

namespace qinghe::testing {
namespace {

// Stored numbers close to each other, around the bounds where the display text keeps
// fewer decimals than the tolerance, and in exponent form.
const double kNumbers[] = {
    7,          7.00000001,        7.0000000000001,  6.99999999999996,
    10001,      10001.00000004,    10000.9999999,    10001.0000002,
    999999,     999999.00000004,   999998.99999996,  999999.0000002,
    1000000,    1000000.0000003,   999999.9999997,   2147483647,
    2147483647.0004, 2147483646.9996, -5,            -5.00000000000001,
    0,          1e-20,             -0.0,             7.5,
    1e20,       1e20 * (1 + 1e-15), 123456789012345, 123456789012345.5,
};

TEST(RechargeRecords, ABalanceCountsExactlyTheRecordsWhoseNumberShowsAsTheShownText) {
    DataFolder data;
    data.create_all();
    // Record i books 2^i hours, so the sum tells which records were counted.
    constexpr size_t kCount = std::size(kNumbers);
    static_assert(kCount <= 31);
    for (size_t i = 0; i < kCount; ++i) {
        RechargeRecord r;
        r.学号 = kNumbers[i];
        r.学科 = "英语";
        r.课时 = double(1u << i);
        data.add("充值.edb", r.values());
    }

    std::set<std::string> shown{"", "abc", "7.0", "+7", "07", "１２"};
    for (const double n : kNumbers) shown.insert(number_to_text(n));
    for (const std::string& text : shown) {
        SCOPED_TRACE("\"" + text + "\"");
        int64_t expected = 0;
        for (size_t i = 0; i < kCount; ++i)
            if (number_to_text(kNumbers[i]) == text) expected |= int64_t{1} << i;

        const auto balances = read_subject_balances(text);
        ASSERT_TRUE(balances.has_value());
        if (expected == 0) {
            EXPECT_TRUE(balances->empty());
        } else {
            ASSERT_EQ(balances->size(), 1u);
            EXPECT_EQ(balances->front().hours, expected);
        }
    }
}

// 学生.edb files made before 学号 had its index still find the same students.
TEST(RechargeRecords, AClickedNumberFindsTheFirstStudentWithItWithOrWithoutTheIndex) {
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "indexed" : "no index");
        DataFolder data;
        data.create_all();
        if (!indexed) {
            data.remove("学生.edb");
            ASSERT_TRUE(create_record_file((data.path() / "学生.edb").string(), kStudentLayout.fields));
        }
        const std::pair<int32_t, const char*> students[] = {{3, "甲"}, {7, "乙"}, {3, "丙"}, {0, "丁"}};
        for (const auto& [number, name] : students) {
            StudentRecord s;
            s.学号 = number;
            s.姓名 = name;
            s.性别 = number == 7;
            data.add("学生.edb", s.values());
        }
        const std::tuple<int32_t, StudentLookup, const char*, const char*> cases[] = {
            {3, StudentLookup::Found, "甲", "女"},
            {7, StudentLookup::Found, "乙", "男"},
            {0, StudentLookup::Found, "丁", "女"},
            {5, StudentLookup::NotFound, "", ""},
        };
        for (const auto& [number, result, name, sex] : cases) {
            ShownStudent found;
            EXPECT_EQ(find_student(number, found), result) << number;
            EXPECT_EQ(found.name, name);
            EXPECT_EQ(found.sex, sex);
            if (result == StudentLookup::Found) EXPECT_EQ(found.number, std::to_string(number));
        }
    }
}

}  // namespace
}  // namespace qinghe::testing
