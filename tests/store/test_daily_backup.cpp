// The daily backup before the first write of a day: one folder a day, the newest 30
// kept, a failure reported once without stopping the write, and a backup that is a
// whole record file the program opens again after it is copied back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "store/daily_backup.h"
#include "store/desk_preferences.h"
#include "store/core/layouts.h"
#include "store/core/open_errors.h"
#include "store/missing_file_text.h"
#include "store/sqlite/record_file.h"
#include "store/record_store.h"
#include "store/core/records.h"
#include "temp_folder.h"

namespace qinghe {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

class DailyBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.enter();
        for (const RecordLayout* layout : all_layouts()) ASSERT_TRUE(create_record_file(std::string(layout->file_name), *layout));
        install_daily_backup({folder_.path(), [this] { return now_; },
                              [this](const std::string& problem) { problems_.push_back(problem); }, {}});
    }
    void TearDown() override { remove_daily_backup(); }

    static void add_subject(const std::string& name) {
        RecordStore store;
        ASSERT_TRUE(store.open_file("学科"));
        EXPECT_TRUE(store.add_record(SubjectRecord{name}.values()));
        store.close_file();
    }

    static std::vector<std::string> subjects_in(const fs::path& file) {
        std::vector<std::string> names;
        RecordStore store;
        if (!store.open_file(file.string())) return {"cannot open: " + open_error_text(RecordStore::last_open_error())};
        const int64_t n = store.record_count();
        for (int64_t i = 0; i < n; ++i, store.skip()) names.push_back(store.read_text("学科"));
        store.close_file();
        return names;
    }

    std::set<std::string> backup_entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_.path() / "备份")) names.insert(e.path().filename().string());
        return names;
    }

    static DateTime day(int n, int hour = 9) { return DateTime{make_datetime(2024, 2, 20, hour).seconds + int64_t{n} * 86400}; }

    TempFolder folder_{TempFolder::Where::Memory};
    DateTime now_ = day(0);
    std::vector<std::string> problems_;
};

TEST_F(DailyBackupTest, OneFolderADayBeforeItsFirstWriteAndTheNewestThirtyKept) {
    fs::create_directories(folder_.path() / "备份" / "我的笔记");  // not a day: never removed
    for (int d = 0; d < 31; ++d) {
        now_ = day(d);
        add_subject("第" + std::to_string(d) + "天");
        now_ = day(d, 17);
        add_subject("第" + std::to_string(d) + "天下午");
    }
    EXPECT_TRUE(problems_.empty());

    // 31 days across the end of a leap February: the first day's folder is gone.
    std::set<std::string> expected = {"我的笔记"};
    for (int d = 1; d < 31; ++d) expected.insert(backup_folder_name(day(d)));
    EXPECT_EQ(backup_entries(), expected);
    EXPECT_TRUE(expected.contains("2024-02-29") && expected.contains("2024-03-21"));

    // Each day's copy is the files as they were before that day's first write.
    for (int d : {1, 9, 30}) {
        const fs::path copy = folder_.path() / "备份" / backup_folder_name(day(d)) / "学科.edb";
        const std::vector<std::string> names = subjects_in(copy);
        ASSERT_EQ(names.size(), 2u * d) << copy;
        EXPECT_EQ(names.back(), "第" + std::to_string(d - 1) + "天下午");
    }
    // All five files, owner-only like the originals.
    const fs::path last = folder_.path() / "备份" / backup_folder_name(day(30));
    for (const RecordLayout* layout : all_layouts()) {
        struct stat st {};
        ASSERT_EQ(::stat((last / std::string(layout->file_name)).c_str(), &st), 0) << layout->file_name;
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(looks_like_record_file((last / std::string(layout->file_name)).string()));
    }
}

TEST_F(DailyBackupTest, ARestartOnTheSameDayKeepsTheMorningsBackup) {
    add_subject("数学");
    now_ = day(1);
    add_subject("语文");
    // The program starts again in the afternoon of the same day.
    install_daily_backup(
        {folder_.path(), [] { return day(1, 16); }, [this](const std::string& p) { problems_.push_back(p); }, {}});
    add_subject("英语");
    EXPECT_EQ(subjects_in(folder_.path() / "备份" / "2024-02-21" / "学科.edb"), std::vector<std::string>{"数学"});
    EXPECT_TRUE(problems_.empty());
}

TEST_F(DailyBackupTest, AFailedBackupWarnsOnceADayAndTheWriteGoesOn) {
    // A file where the backup folder should be: no backup can be made.
    std::ofstream(folder_.path() / "备份") << "x";
    add_subject("数学");
    add_subject("语文");
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_NE(problems_[0].find("备份"), std::string::npos) << problems_[0];
    EXPECT_EQ(subjects_in(folder_.path() / "学科.edb"), (std::vector<std::string>{"数学", "语文"}));

    // The next day it is tried again, and a missing file leaves the other four backed up.
    fs::remove(folder_.path() / "备份");
    fs::remove(folder_.path() / "学生.edb");
    now_ = day(1);
    add_subject("英语");
    ASSERT_EQ(problems_.size(), 2u);
    EXPECT_EQ(problems_[1], "学生.edb：文件不存在");
    const fs::path today = folder_.path() / "备份" / "2024-02-21";
    EXPECT_FALSE(fs::exists(today / "学生.edb"));
    EXPECT_EQ(subjects_in(today / "学科.edb"), (std::vector<std::string>{"数学", "语文"}));
    EXPECT_EQ(backup_entries(), std::set<std::string>{"2024-02-21"});  // no half-made folder left
}

TEST_F(DailyBackupTest, AMissingFileAlreadyReportedIsLeftOutWithANoteNotAProblem) {
    std::set<std::string> reported = {"学生.edb", "打卡.edb"};
    install_daily_backup({folder_.path(), [this] { return now_; },
                          [this](const std::string& p) { problems_.push_back(p); },
                          [&](const std::string& file) { return reported.contains(file); }});
    fs::remove(folder_.path() / "学生.edb");
    fs::remove(folder_.path() / "充值.edb");  // missing, but nobody was told yet
    add_subject("数学");
    // 打卡.edb was reported once but is there again: it is copied.
    EXPECT_EQ(problems_, std::vector<std::string>{"充值.edb：文件不存在"});
    const fs::path today = folder_.path() / "备份" / "2024-02-20";
    EXPECT_TRUE(fs::exists(today / "打卡.edb"));
    EXPECT_FALSE(fs::exists(today / "学生.edb"));
    std::ifstream note(today / "未备份的文件.txt");
    const std::string text((std::istreambuf_iterator<char>(note)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "学生.edb：文件不存在，没有备份\n");

    // With every missing file reported, the backup is complete as far as it can be.
    reported.insert("充值.edb");
    now_ = day(1);
    add_subject("语文");
    EXPECT_EQ(problems_.size(), 1u);
    EXPECT_TRUE(fs::exists(folder_.path() / "备份" / "2024-02-21" / "学科.edb"));
}

TEST_F(DailyBackupTest, ADamagedFileNamesItsNewestBackupWhichOpensOnceCopiedBack) {
    add_subject("数学");
    now_ = day(1);
    add_subject("语文");
    now_ = day(2);
    add_subject("英语");
    remove_daily_backup();

    // Garbage over the whole file: refused, and the reason names the newest backup.
    const fs::path file = folder_.path() / "学科.edb";
    const auto size = fs::file_size(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, '\x5a');
    RecordStore store;
    EXPECT_FALSE(store.open_file("学科"));
    const fs::path newest = folder_.path() / "备份" / "2024-02-22" / "学科.edb";
    EXPECT_EQ(missing_file_text(kSubjectLayout), "没有找到学科数据库！\n" + file.string() +
                                                     "：不是本程序的记录文件（不是 SQLite 数据库文件）。最近的备份：" +
                                                     newest.string());

    // Restored as the README says: copied back while the program is closed.
    fs::copy_file(newest, file, fs::copy_options::overwrite_existing);
    EXPECT_EQ(subjects_in(file), (std::vector<std::string>{"数学", "语文"}));
    ASSERT_TRUE(store.open_file("学科"));
    EXPECT_TRUE(store.add_record(SubjectRecord{"物理"}.values()));
    store.close_file();
    EXPECT_EQ(subjects_in(file), (std::vector<std::string>{"数学", "语文", "物理"}));
}

TEST_F(DailyBackupTest, ADamagedFileIsNotBackedUpAndTheWarningSaysSo) {
    // Enough students for a records page apart from the first pages, then garbage over it.
    {
        RecordStore store;
        ASSERT_TRUE(store.open_file("学生"));
        for (int n = 0; n < 200; ++n)
            ASSERT_TRUE(store.add_record(StudentRecord{10001 + n, "学生" + std::to_string(n), true, "", "", ""}.values()));
        store.close_file();
    }
    const fs::path students = folder_.path() / "学生.edb";
    std::fstream(students, std::ios::in | std::ios::out | std::ios::binary).seekp(3 * 4096) << std::string(4096, '\x33');

    now_ = day(1);
    add_subject("数学");
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_TRUE(problems_[0].starts_with("学生.edb：文件已损坏，没有备份（SQLite：")) << problems_[0];
    const fs::path today = folder_.path() / "备份" / "2024-02-21";
    EXPECT_FALSE(fs::exists(today / "学生.edb"));
    EXPECT_TRUE(fs::exists(today / "学科.edb"));
    EXPECT_EQ(subjects_in(folder_.path() / "学科.edb"), std::vector<std::string>{"数学"});
}

TEST_F(DailyBackupTest, TheDesksSettingsFileGoesWithTheRecordsWhenThereIsOne) {
    const auto backed_up = [&](int d) { return folder_.path() / "备份" / backup_folder_name(day(d)) / "本机设置.conf"; };
    // Never saved: the defaults need no copy, and that is no problem.
    add_subject("数学");
    EXPECT_FALSE(fs::exists(backed_up(0)));
    EXPECT_TRUE(problems_.empty());

    std::string problem;
    ASSERT_TRUE(save_desk_preferences({5, "青禾培训学校"}, problem)) << problem;
    now_ = day(1);
    add_subject("语文");
    EXPECT_TRUE(problems_.empty());
    std::ifstream copy(backed_up(1));
    std::ifstream original(folder_.path() / "本机设置.conf");
    const std::string copied((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
    EXPECT_EQ(copied, std::string((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>()));
    EXPECT_NE(copied.find("学校名称=青禾培训学校"), std::string::npos) << copied;

    // One that cannot be copied is named; the record files are backed up all the same.
    fs::remove(folder_.path() / "本机设置.conf");
    fs::create_directory(folder_.path() / "本机设置.conf");
    now_ = day(2);
    add_subject("英语");
    EXPECT_EQ(problems_, std::vector<std::string>{"本机设置.conf：无法复制"});
    EXPECT_EQ(subjects_in(backed_up(2).parent_path() / "学科.edb"), (std::vector<std::string>{"数学", "语文"}));
}

TEST_F(DailyBackupTest, NothingHappensWithoutAnInstalledBackup) {
    remove_daily_backup();
    add_subject("数学");
    EXPECT_FALSE(fs::exists(folder_.path() / "备份"));
}

}  // namespace
}  // namespace qinghe
