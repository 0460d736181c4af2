// Writes, syncs and journal deletions that fail inside SQLite at every point of an
// add, a modify, a delete with its purge, and a clear: a failed operation returns false and leaves the
// file (and the cursor) as it was; one that returns true has made its whole change.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "failing_io.h"
#include "fault_support.h"

namespace qinghe::faults {
namespace {

struct Operation {
    const char* name;
    std::function<void(RecordStore&)> position;  // puts the cursor where the steps start
    std::vector<std::function<bool(RecordStore&)>> steps;
};

std::vector<Operation> operations() {
    auto cursor_on = [](int record) {
        return [record](RecordStore& s) {
            s.go_first();
            for (int i = 0; i < record; ++i) s.skip();
        };
    };
    return {
        {"add_record", cursor_on(7), {[](RecordStore& s) { return s.add_record(numbered_record(1000)); }}},
        {"modify_record", cursor_on(150),
         {[](RecordStore& s) {
             return s.modify_record({std::nullopt, Value::text("改过的名字"), std::nullopt, Value::text("四年级奥数"),
                                     Value::datetime(make_datetime(2024, 2, 29, 18, 30, 0))});
         }}},
        {"delete_record + purge_deleted", cursor_on(3),
         {[](RecordStore& s) { return s.delete_record(); }, [](RecordStore& s) { return s.purge_deleted(); }}},
        {"clear_records", cursor_on(0), {[](RecordStore& s) { return s.clear_records(); }}},
    };
}

// Enough records for several pages of the table and of each index.
constexpr int kRecords = 300;

class FailingWrites : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why_not;
        if (!FailingIo::install(why_not)) GTEST_SKIP() << why_not;
        ASSERT_TRUE(create_numbered_file(original_, kRecords));
        original_bytes_ = file_bytes(original_);
    }

    // Dumps of the file before the first step and after each step, without failures.
    std::vector<std::vector<std::string>> reference_states(const Operation& op) {
        std::vector<std::vector<std::string>> states{raw_dump(original_)};
        EXPECT_TRUE(write_file_bytes(work_, original_bytes_));
        RecordStore store;
        EXPECT_TRUE(store.open_file(work_));
        op.position(store);
        for (const auto& step : op.steps) {
            EXPECT_TRUE(step(store)) << op.name;
            states.push_back(raw_dump(work_));
        }
        store.close_file();
        EXPECT_NE(states.front(), states.back()) << op.name << " changes nothing";
        return states;
    }

    // Runs the operation with the k-th call failing; returns whether any call failed.
    bool run_with_failure(const Operation& op, const std::vector<std::vector<std::string>>& reference, IoCall call,
                          int k, bool keep_failing) {
        EXPECT_TRUE(write_file_bytes(work_, original_bytes_));
        RecordStore store;
        EXPECT_TRUE(store.open_file(work_));
        op.position(store);
        size_t state = 0;  // index into reference: the state the file is in
        // Calls are counted across the steps, so that the k-th may fall in any of them.
        FailingIo::arm(call, k, keep_failing);
        for (const auto& step : op.steps) {
            const int64_t count_before = store.record_count();
            const int cursor_before = read_numbered_record(store);
            const bool ok = step(store);
            if (!ok) {
                FailingIo::disarm();
                EXPECT_GT(FailingIo::failures(), 0) << "failed without an injected failure";
                // The same store still sees the file and its cursor as they were.
                EXPECT_EQ(store.record_count(), count_before);
                EXPECT_EQ(read_numbered_record(store), cursor_before);
                break;
            }
            ++state;
        }
        FailingIo::disarm();
        const bool any_failure = FailingIo::failures() > 0;
        store.close_file();

        // Reopened normally: exactly the state before the failed step (or after the
        // last step when all succeeded), no journal left, integrity intact.
        std::vector<int> numbers;
        EXPECT_TRUE(read_numbered_file(work_, numbers)) << "no longer opens as a record file";
        EXPECT_EQ(leftover_files(work_), std::vector<std::string>{});
        EXPECT_EQ(raw_dump(work_), reference[state]) << "the file is not what it was before the failed step";
        EXPECT_EQ(integrity_check(work_), "ok");
        return any_failure;
    }

    // Only the calls SQLite makes matter here, not whether data reaches a disk.
    TempFolder folder_{TempFolder::Where::Memory};
    const std::string original_ = folder_.file("原样.edb");
    const std::string work_ = folder_.file("打卡.edb");
    std::string original_bytes_;
};

TEST_F(FailingWrites, EveryFailurePointLeavesTheFileAsItWas) {
    for (const Operation& op : operations()) {
        const auto reference = reference_states(op);
        for (const FailureMode& mode : write_failure_modes()) {
            if (!try_failure_points(std::string(op.name) + ", " + mode.name, [&](int k) {
                    return run_with_failure(op, reference, mode.call, k, mode.keep_failing);
                }))
                return;
        }
    }
}

}  // namespace
}  // namespace qinghe::faults
