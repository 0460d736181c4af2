// Desks putting mistakes right on one server at the same moment, as separate
// processes: an hour is never given back twice, corrections of one recharge all land
// with the balance they leave, and each ledger entry carries the desk's time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "desk_processes.h"
#include "store/core/ledger.h"
#include "store/corrections.h"
#include "store/desk_actions.h"
#include "store/ledger_changes.h"
#include "store/pg/desk_transactions.h"

namespace qinghe {
namespace {

using testing_support::Backend;
using testing_support::run_desks;

const DateTime kDay = make_datetime(2024, 3, 1, 9, 0, 0);

DateTime day(int n) { return DateTime{kDay.seconds + int64_t{86400} * n}; }

class LedgerDesksTest : public testing_support::BackendFolderTest {
protected:
    void SetUp() override {
        BackendFolderTest::SetUp();
        for (const RecordLayout* layout : all_layouts()) ASSERT_TRUE(create_file(std::string(layout->file_name), *layout));
    }

    int64_t recharge(const std::string& subject, double hours, DateTime at) {
        EXPECT_EQ(book_recharge({10001, "甲", "男", at, subject, hours, 0}), JointRun::Committed);
        return *find_recharge_id(10001, subject, at, hours);
    }
    int64_t check_in_on(DateTime at) {
        EXPECT_EQ(check_in({10001, "甲", "男", "数学", at}), CheckInResult::CheckedIn);
        return *find_check_in_id(10001, "数学", at, false);
    }

    // Every entry's balance is the one before it plus its change, in the order of the
    // entries: no two changes of the student and subject saw the same balance.
    void expect_ledger_replays(const std::string& subject) {
        const std::vector<std::string> rows =
            raw("变更记录.edb", "SELECT \"课时\" || '/' || \"余额\" FROM records WHERE \"学科\" = '" + subject +
                                    "' ORDER BY id");
        double replayed = 0;
        for (const std::string& row : rows) {
            replayed += std::stod(row.substr(0, row.find('/')));
            ASSERT_EQ(replayed, std::stod(row.substr(row.find('/') + 1))) << "entry " << row;
        }
    }
};

// Both desks undo the same 60 check-ins, one after the other in the same order, so
// that they meet on every one: each check-in is undone once, the other desk is told it
// is gone, and each hour goes back to the recharge that paid it, once.
TEST_P(LedgerDesksTest, TwoDesksUndoingTheSameCheckInsGiveEachHourBackOnce) {
    constexpr int kCheckIns = 60;
    const int64_t first = recharge("数学", 20, kDay);
    const int64_t second = recharge("数学", 100, day(1));
    std::vector<int64_t> ids;
    for (int n = 0; n < kCheckIns; ++n) ids.push_back(check_in_on(day(10 + n)));
    ASSERT_EQ(raw("充值.edb", "SELECT \"已用\" FROM records ORDER BY id"), (std::vector<std::string>{"20", "40"}));

    const std::string folder = folder_.path().string();
    const std::vector<int> undone = run_desks(2, [&](int desk) {
        if (::chdir(folder.c_str()) != 0) return 255;
        int done = 0;
        for (const int64_t id : ids) {
            const CorrectionDone d = undo_check_in(id, "点错了 " + std::to_string(desk), day(100));
            if (d == Correction::Done) ++done;
            else if (d != Correction::NotFound) return 255;
        }
        return done;
    });
    ASSERT_EQ(undone.size(), 2u);
    ASSERT_NE(undone[0], 255);
    ASSERT_NE(undone[1], 255);
    EXPECT_EQ(undone[0] + undone[1], kCheckIns);

    EXPECT_EQ(raw("打卡.edb", "SELECT count(*) FROM records"), std::vector<std::string>{"0"});
    EXPECT_EQ(raw("充值.edb", "SELECT \"已用\" FROM records ORDER BY id"), (std::vector<std::string>{"0", "0"}));
    // One undo entry per check-in, giving one hour back to the record its check-in
    // entry names.
    EXPECT_EQ(raw("变更记录.edb", "SELECT count(*) || '/' || count(DISTINCT \"打卡记录\") || '/' || sum(\"课时\") FROM "
                                  "records WHERE \"动作\" = '撤销打卡'"),
              std::vector<std::string>{"60/60/60"});
    const std::string ledger = "qinghe.\"变更记录\"";
    EXPECT_EQ(raw("变更记录.edb", "SELECT count(*) FROM records u JOIN " + ledger +
                                  " c ON c.\"打卡记录\" = u.\"打卡记录\" AND c.\"动作\" = '打卡' "
                                  "WHERE u.\"动作\" = '撤销打卡' AND u.\"充值记录\" = c.\"充值记录\""),
              std::vector<std::string>{"60"});
    EXPECT_EQ(raw("变更记录.edb", "SELECT \"充值记录\" || ':' || count(*) FROM records WHERE \"动作\" = '撤销打卡' "
                                  "GROUP BY \"充值记录\" ORDER BY \"充值记录\""),
              (std::vector<std::string>{std::to_string(first) + ":20", std::to_string(second) + ":40"}));
    expect_ledger_replays("数学");
}

// Two desks correct the same recharge 40 times each while a third checks the student
// in and undoes it: every correction lands with its entry, the recharge keeps the
// hours of the last one, and the balance of the last entry is the records'.
TEST_P(LedgerDesksTest, DesksCorrectingTheSameRechargeAtOnceAllLandAndTheLastOneStays) {
    constexpr int kRounds = 40;
    const int64_t id = recharge("数学", 100, kDay);
    for (int n = 0; n < 3; ++n) check_in_on(day(1 + n));

    const std::string folder = folder_.path().string();
    const std::vector<int> landed = run_desks(3, [&](int desk) {
        if (::chdir(folder.c_str()) != 0) return 255;
        int done = 0;
        for (int k = 0; k < kRounds; ++k) {
            if (desk == 2) {
                const DateTime at = day(10 + k);
                if (check_in({10001, "甲", "男", "数学", at}) != CheckInResult::CheckedIn) return 255;
                const auto checked = find_check_in_id(10001, "数学", at, false);
                if (!checked || undo_check_in(*checked, "点错了", at) != Correction::Done) return 255;
                ++done;
                continue;
            }
            const int hours = 10 + 2 * k + desk;
            if (correct_recharge(id, hours, "改为" + std::to_string(hours), day(10 + k)) != Correction::Done)
                return 255;
            ++done;
        }
        return done;
    });
    EXPECT_EQ(landed, (std::vector<int>{kRounds, kRounds, kRounds}));

    const std::vector<std::string> last =
        raw("变更记录.edb", "SELECT \"原因\" FROM records WHERE \"动作\" = '更正充值' ORDER BY id DESC LIMIT 1");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(raw("充值.edb", "SELECT '改为' || \"课时\" || '/' || \"已用\" FROM records"),
              std::vector<std::string>{last[0] + "/3"});
    EXPECT_EQ(raw("变更记录.edb", "SELECT count(*) FROM records WHERE \"动作\" = '更正充值'"),
              std::vector<std::string>{std::to_string(2 * kRounds)});
    EXPECT_EQ(raw("变更记录.edb", "SELECT \"余额\" FROM records ORDER BY id DESC LIMIT 1"),
              raw("充值.edb", "SELECT \"课时\" - \"已用\" FROM records"));
    expect_ledger_replays("数学");
}

// The entry of a student added on the server is dated by the desk, as every other
// entry is, not by the server's clock: here a desk whose clock is years away.
TEST_P(LedgerDesksTest, AStudentAddedOnTheServerIsEnteredAtTheDesksTime) {
    std::string problem;
    const std::optional<int32_t> number = server_add_student(folder_.path().string(), "甲", true, "一中", "", "",
                                                             problem, make_datetime(2001, 2, 3, 4, 5, 6));
    ASSERT_TRUE(number) << problem;
    EXPECT_EQ(raw("变更记录.edb", "SELECT \"时间\" || ' ' || \"动作\" || ' ' || \"学号\" FROM records"),
              std::vector<std::string>{"2001-02-03 04:05:06 添加学生 " + std::to_string(*number)});
}

INSTANTIATE_TEST_SUITE_P(Server, LedgerDesksTest, ::testing::Values(Backend::Postgres), testing_support::backend_name);

}  // namespace
}  // namespace qinghe
