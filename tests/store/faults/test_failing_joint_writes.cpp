// Writes, syncs and journal deletions that fail inside SQLite at every point of a
// check-in's joint commit (a check-in record appended to one file, an hour charged in
// the other): when the change reports failure both files are as they were, when it
// reports success both changes are there; never one without the other.
#include <gtest/gtest.h>

#include <filesystem>

#include "failing_io.h"
#include "fault_support.h"
#include "numbered_check_in.h"
#include "store/sqlite/joint_change.h"
#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"
#include "store/core/records.h"

namespace qinghe::faults {
namespace {

// Enough check-ins for several pages of the table and of each index.
constexpr int kRecords = 300;

class FailingJointWrites : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why_not;
        if (!FailingIo::install(why_not)) GTEST_SKIP() << why_not;
        ASSERT_TRUE(create_numbered_file(check_ins_, kRecords));
        ASSERT_TRUE(create_record_file(recharges_, kRechargeLayout));
        RecordStore store;
        ASSERT_TRUE(store.open_file(recharges_));
        for (int number = 0; number < kRecords; ++number)
            ASSERT_TRUE(store.add_record(
                RechargeRecord{double(number), "学生", "女", make_datetime(2024, 1, 1), "少儿书法", 1e6, 5}.values()));
        store.close_file();
        original_ = {file_bytes(check_ins_), file_bytes(recharges_)};
        before_ = state();
        ASSERT_EQ(check_in_numbered(check_ins_, recharges_, kRecords), NumberedCheckIn::Committed);
        after_ = state();
        ASSERT_NE(before_, after_);
    }

    // Both files as SQLite sees them, once each has been opened (and so rolled back
    // to its last commit) and the next change has begun (and so cleared what an
    // interrupted commit left beside them).
    std::vector<std::string> state() {
        for (const std::string& path : {check_ins_, recharges_}) {
            RecordStore store;
            EXPECT_TRUE(store.open_file(path)) << path << " no longer opens as a record file";
        }
        {
            JointChange next;
            EXPECT_EQ(next.begin(check_ins_, recharges_), JointChange::Begin::Begun);
        }
        std::vector<std::string> dump = raw_dump(check_ins_);
        const std::vector<std::string> second = raw_dump(recharges_);
        dump.insert(dump.end(), second.begin(), second.end());
        EXPECT_EQ(integrity_check(check_ins_), "ok");
        EXPECT_EQ(integrity_check(recharges_), "ok");
        return dump;
    }

    // Runs the check-in with the k-th call failing; returns whether any call failed.
    bool run_with_failure(IoCall call, int k, bool keep_failing) {
        EXPECT_TRUE(write_file_bytes(check_ins_, original_[0]));
        EXPECT_TRUE(write_file_bytes(recharges_, original_[1]));
        FailingIo::arm(call, k, keep_failing);
        const NumberedCheckIn result = check_in_numbered(check_ins_, recharges_, kRecords);
        FailingIo::disarm();
        const bool any_failure = FailingIo::failures() > 0;
        EXPECT_NE(result, NumberedCheckIn::NoChargedRecord);
        if (result != NumberedCheckIn::Committed) EXPECT_TRUE(any_failure) << "failed without an injected failure";
        EXPECT_EQ(state(), result == NumberedCheckIn::Committed ? after_ : before_)
            << (result == NumberedCheckIn::Committed ? "reported done, but the files are not both changed"
                                                     : "reported failed, but the files are not as they were");
        EXPECT_EQ(files_besides_joint_files(folder_.path()), std::vector<std::string>{});
        return any_failure;
    }

    TempFolder folder_{TempFolder::Where::Memory};
    const std::string check_ins_ = folder_.file(kJointFiles[0]);
    const std::string recharges_ = folder_.file(kJointFiles[1]);
    std::vector<std::string> original_;
    std::vector<std::string> before_, after_;
};

TEST_F(FailingJointWrites, EveryFailurePointLeavesBothFilesOrNeither) {
    for (const FailureMode& mode : write_failure_modes()) {
        if (!try_failure_points(mode.name, [&](int k) { return run_with_failure(mode.call, k, mode.keep_failing); }))
            return;
    }
}

}  // namespace
}  // namespace qinghe::faults
