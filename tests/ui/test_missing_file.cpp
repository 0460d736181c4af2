// The box for a record file that cannot be opened: the file's own first line, then
// the path and the reason of the failed open, and the newest backup when there is one.
#include <gtest/gtest.h>

#include <fstream>

#include "data_folder.h"
#include "scripted_dialogs.h"
#include "store/core/layouts.h"
#include "store/record_store.h"
#include "ui/missing_file.h"

namespace qinghe::testing {
namespace {

namespace fs = std::filesystem;

struct MissingFileBox : ::testing::Test {
    DataFolder data;
    ScriptedDialogs dialogs;

    // The text of the one box show_missing_file shows.
    QString box_for(const RecordLayout& layout) {
        dialogs.expect_missing_file(QString::fromUtf8(std::string(layout.missing_message)));
        show_missing_file(dialogs, layout);
        return dialogs.shown().empty() ? QString() : dialogs.shown().back().text;
    }
    QString path_of(const char* file) const { return QString::fromStdString((data.path() / file).string()); }
};

TEST_F(MissingFileBox, AddsThePathAndWhyAfterTheFilesMessage) {
    data.create_all();
    data.remove("学生.edb");
    RecordStore store;
    ASSERT_FALSE(store.open_file("学生.edb"));
    EXPECT_EQ(box_for(kStudentLayout), "没有找到学生数据库！\n" + path_of("学生.edb") + "：文件不存在");
}

TEST_F(MissingFileBox, LooksAgainWhenTheLastFailedOpenWasAnotherFile) {
    data.create_all();
    std::ofstream(data.path() / "充值.edb", std::ios::trunc) << "not a record file, long enough to have a header ......"
                                                              "..................................................";
    data.remove("打卡.edb");
    RecordStore store;
    ASSERT_FALSE(store.open_file("打卡.edb"));  // the last failure is about another file
    EXPECT_EQ(box_for(kRechargeLayout),
              "没有找到充值数据库！\n" + path_of("充值.edb") + "：不是本程序的记录文件（不是 SQLite 数据库文件）");
}

TEST_F(MissingFileBox, NamesTheNewestBackupThatHoldsTheFile) {
    data.create_all();
    for (const char* day : {"2024-02-28", "2024-03-01", "2024-02-29"}) fs::create_directories(data.path() / "备份" / day);
    for (const char* day : {"2024-02-28", "2024-02-29"}) fs::copy_file(data.path() / "学科.edb", data.path() / "备份" / day / "学科.edb");
    data.remove("学科.edb");
    RecordStore store;
    ASSERT_FALSE(store.open_file("学科"));
    EXPECT_EQ(box_for(kSubjectLayout), "没有找到学科数据库！\n" + path_of("学科.edb") + "：文件不存在。最近的备份：" +
                                           path_of("备份/2024-02-29/学科.edb"));
}

}  // namespace
}  // namespace qinghe::testing
