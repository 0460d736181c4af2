#pragma once
// What the tool tests read back from a data folder: the hours bought and used and
// the check-ins of each student and subject; and the temporary folder they use.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "store/record_store.h"
#include "temp_folder.h"

namespace qinghe::testing {

struct Tally {
    double hours = 0;
    double used = 0;
    int check_ins = 0;
    DateTime first_recharge = datetime_max();
    DateTime first_check_in = datetime_max();
};
// Keyed by student number and subject.
using Tallies = std::map<std::pair<double, std::string>, Tally>;

// Reads 充值.edb and 打卡.edb of the folder through RecordStore. Also fails the test
// when a recharge has used more hours than it holds.
inline Tallies read_tallies(const std::filesystem::path& folder) {
    Tallies tallies;
    RecordStore store;
    EXPECT_TRUE(store.open_file((folder / "充值.edb").string()));
    for (int64_t i = 0, n = store.record_count(); i < n; ++i, store.skip()) {
        Tally& t = tallies[{store.read_number("学号"), store.read_text("学科")}];
        const double hours = store.read_number("课时"), used = store.read_number("已用");
        EXPECT_LE(used, hours) << "recharge " << i;
        EXPECT_GE(used, 0) << "recharge " << i;
        t.hours += hours;
        t.used += used;
        t.first_recharge = std::min(t.first_recharge, store.read_datetime("时间"));
    }
    store.close_file();
    EXPECT_TRUE(store.open_file((folder / "打卡.edb").string()));
    for (int64_t i = 0, n = store.record_count(); i < n; ++i, store.skip()) {
        Tally& t = tallies[{store.read_number("学号"), store.read_text("学科")}];
        ++t.check_ins;
        t.first_check_in = std::min(t.first_check_in, store.read_datetime("打卡"));
    }
    store.close_file();
    return tallies;
}

// Every check-in was charged to a recharge of its student and subject bought before it.
inline void expect_consistent(const Tallies& tallies) {
    for (const auto& [key, t] : tallies) {
        SCOPED_TRACE("学号 " + std::to_string(key.first) + " " + key.second);
        EXPECT_EQ(t.used, t.check_ins);
        if (t.check_ins > 0) EXPECT_LE(t.first_recharge, t.first_check_in);
    }
}

}  // namespace qinghe::testing
