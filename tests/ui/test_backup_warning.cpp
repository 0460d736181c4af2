// The program's daily backup: a backup that cannot be made shows one warning box that
// day, before the change, and the change is still saved.
#include <gtest/gtest.h>

#include <fstream>

#include "data_folder.h"
#include "scripted_dialogs.h"
#include "store/daily_backup.h"
#include "store/core/layouts.h"
#include "store/record_store.h"
#include "store/core/records.h"
#include "ui/backup_warning.h"
#include "ui/clock.h"
#include "ui/missing_file.h"

namespace qinghe::testing {
namespace {

struct BackupWarning : ::testing::Test {
    DataFolder data;
    ScriptedDialogs dialogs;
    FixedClock clock{make_datetime(2024, 3, 1, 9, 0, 0)};

    void SetUp() override {
        data.create_all();
        start_daily_backup(data.path(), clock, dialogs);
    }
    void TearDown() override { remove_daily_backup(); }

    static bool add_subject(const std::string& name) {
        RecordStore store;
        if (!store.open_file("学科.edb")) return false;
        const bool added = store.add_record(SubjectRecord{name}.values());
        store.close_file();
        return added;
    }
};

TEST_F(BackupWarning, MakesTheDaysFolderSilently) {
    EXPECT_TRUE(add_subject("数学"));
    EXPECT_TRUE(std::filesystem::exists(data.path() / "备份" / "2024-03-01" / "学科.edb"));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(BackupWarning, AFailureWarnsOnceAndTheChangeIsSaved) {
    std::ofstream(data.path() / "备份") << "挡住了备份文件夹";
    const QString backups = QString::fromStdString((data.path() / "备份").string());
    dialogs.expect_warning("今天的自动备份没有完成：无法建立备份文件夹 " + backups + "\n这次的修改照常保存。备份在 " +
                           backups);
    EXPECT_TRUE(add_subject("数学"));
    EXPECT_TRUE(add_subject("语文"));  // no second box the same day
    EXPECT_EQ(data.rows("学科.edb"), (std::vector<std::vector<std::string>>{{"数学"}, {"语文"}}));
    EXPECT_TRUE(dialogs.done());
}

TEST_F(BackupWarning, AMissingFileTheUserWasToldOfIsNotWarnedOfAgain) {
    data.remove("学科.edb");
    data.remove("打卡.edb");
    // A window found 学科.edb missing and said so.
    RecordStore store;
    ASSERT_FALSE(store.open_file("学科.edb"));
    dialogs.expect_missing_file("没有找到学科数据库！");
    show_missing_file(dialogs, kSubjectLayout);

    const QString backups = QString::fromStdString((data.path() / "备份").string());
    // Only the file nobody was told of is warned of.
    dialogs.expect_warning("今天的自动备份没有完成：打卡.edb：文件不存在\n这次的修改照常保存。备份在 " + backups);
    StudentRecord student;
    student.学号 = 10001;
    student.姓名 = "张三";
    data.add("学生.edb", student.values());
    EXPECT_TRUE(dialogs.done());

    const std::filesystem::path today = data.path() / "备份" / "2024-03-01";
    EXPECT_TRUE(std::filesystem::exists(today / "学生.edb"));
    std::ifstream note(today / "未备份的文件.txt");
    const std::string text((std::istreambuf_iterator<char>(note)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "学科.edb：文件不存在，没有备份\n");
}

}  // namespace
}  // namespace qinghe::testing
