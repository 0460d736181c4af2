// A record file left behind by a writer that died mid-transaction: the next open
// rolls the interrupted change back and leaves no journal beside the file.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "record_test_support.h"
#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"
#include "store/sqlite/record_header.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

using testing_support::file_bytes;
using testing_support::raw_query;
using testing_support::write_bytes;

// Cuts the file as if its writer had died after writing page 1, with the grown page
// count in its header, and the next page, but before the pages after them.
void cut_after_second_page(const std::string& path, size_t original_size) {
    const auto pages = static_cast<uint32_t>(std::filesystem::file_size(path) / 4096);
    std::string bytes = file_bytes(path);
    for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<char>(pages >> (24 - 8 * i));
    write_bytes(path, bytes.substr(0, original_size + 4096));
}

class InterruptedWriteTest : public testing_support::RecordFolderTest {
protected:
    void SetUp() override {
        RecordFolderTest::SetUp();
        ASSERT_TRUE(create_record_file("学科.edb", kSubjectLayout));
        RecordStore store;
        ASSERT_TRUE(store.open_file("学科"));
        for (const char* s : {"数学", "英语", "物理"}) ASSERT_TRUE(store.add_record({Value::text(s)}));
        original_ = file_bytes("学科.edb");
    }

    // A child process starts a large transaction with a cache so small that SQLite
    // writes changed pages into the file before the commit, then dies.
    void die_mid_transaction() {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            sqlite3* db = nullptr;
            sqlite3_open("学科.edb", &db);
            sqlite3_exec(db, "PRAGMA cache_size=1; BEGIN", nullptr, nullptr, nullptr);
            for (int i = 0; i < 200; ++i)
                sqlite3_exec(db, ("INSERT INTO records(\"学科\") VALUES('" + std::string(300, 'x') + "')").c_str(),
                             nullptr, nullptr, nullptr);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(std::filesystem::exists("学科.edb-journal"));
        ASSERT_GT(std::filesystem::file_size("学科.edb"), original_.size());
    }

    void expect_rolled_back() {
        RecordStore store;
        ASSERT_TRUE(store.open_file("学科"));
        EXPECT_EQ(store.record_count(), 3);
        std::vector<std::string> names;
        for (int i = 0; i < 3; ++i, store.skip()) names.push_back(store.read_text("学科"));
        EXPECT_EQ(names, (std::vector<std::string>{"数学", "英语", "物理"}));
        store.close_file();
        EXPECT_EQ(folder_listing(), std::vector<std::string>{"学科.edb"});
        EXPECT_EQ(raw_query("学科.edb", "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        EXPECT_EQ(file_bytes("学科.edb"), original_);
    }

    std::string original_;
};

TEST_F(InterruptedWriteTest, AHotJournalIsRolledBackOnOpen) {
    die_mid_transaction();
    expect_rolled_back();
}

TEST_F(InterruptedWriteTest, AFileShorterThanItsHeaderIsRecoveredFromItsJournal) {
    die_mid_transaction();
    // Pages are written in ascending order, page 1 (with the new page count) first.
    cut_after_second_page("学科.edb", original_.size());
    ASSERT_EQ(check_record_file_header(std::filesystem::absolute("学科.edb")), HeaderCheck::ShorterThanHeader);
    expect_rolled_back();
}

TEST_F(InterruptedWriteTest, AJournalWhoseHeaderWasNeverCompletedIsRemoved) {
    // SQLite writes the journal's magic number only after the journal is synced, and
    // touches the file only after that; a journal without it is ignored garbage.
    write_bytes("学科.edb-journal", std::string(4616, '\0'));
    expect_rolled_back();
}

TEST_F(InterruptedWriteTest, ATruncatedFileWithoutAJournalIsNotOpened) {
    die_mid_transaction();
    cut_after_second_page("学科.edb", original_.size());
    std::filesystem::remove("学科.edb-journal");
    const std::string before = file_bytes("学科.edb");
    RecordStore store;
    EXPECT_FALSE(store.open_file("学科"));
    EXPECT_EQ(file_bytes("学科.edb"), before);
}

}  // namespace
}  // namespace qinghe
