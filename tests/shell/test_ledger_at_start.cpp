// The change ledger of a school from before it had one: made empty at the first
// start with one box that says so; a ledger lost while a backup holds it is reported,
// never made anew.
#include <filesystem>

#include "shell_fixture.h"

namespace qinghe::testing {
namespace {

using LedgerAtStart = ShellTest;

const QString kLedgerMade = QString::fromUtf8(
    "这份数据还没有变更记录，已建立空的变更记录（变更记录.edb）。\n"
    "从现在起，每一次课时和学生名册的变更都记在其中。");

TEST_F(LedgerAtStart, AnOlderSchoolGetsAnEmptyLedgerWithOneBoxOnce) {
    folder.create_all();
    folder.remove("变更记录.edb");
    dialogs.script.expect_information(kLedgerMade);
    EXPECT_TRUE(make_window().created());
    EXPECT_TRUE(dialogs.script.done());
    EXPECT_TRUE(folder.rows("变更记录.edb").empty());
    // The next start finds it there and says nothing.
    EXPECT_TRUE(make_window().created());
    EXPECT_EQ(dialogs.script.shown().size(), 1u);
}

TEST_F(LedgerAtStart, ALedgerLostWhileABackupHoldsItIsReportedNotMadeAgain) {
    folder.create_all();
    const std::filesystem::path day = folder.path() / "备份" / "2024-02-29";
    std::filesystem::create_directories(day);
    std::filesystem::copy_file(folder.path() / "变更记录.edb", day / "变更记录.edb");
    folder.remove("变更记录.edb");
    dialogs.script.expect_missing_file("没有找到变更记录数据库！");
    EXPECT_TRUE(make_window().created());
    EXPECT_TRUE(dialogs.script.done());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "变更记录.edb"));
}

}  // namespace
}  // namespace qinghe::testing
