// Another program holds a record file locked past the busy timeout: an open is refused
// with that reason, and a read of a file already open ends the program with the box
// that names the file; neither is taken for a file without records. Each case waits
// out the five-second timeout once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "child_process.h"
#include "fault_support.h"
#include "store/core/open_errors.h"

namespace qinghe::faults {
namespace {

// A second connection holding the exclusive lock, as a writer in the middle of its
// commit does. Within one process SQLite shares the lock state of a file between
// connections, so the store's connection sees it as another program's lock.
struct ExclusiveLock {
    explicit ExclusiveLock(const std::string& path) {
        ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
             sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ExclusiveLock() {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    sqlite3* db = nullptr;
    bool ok = false;
};

TEST(LockTimeout, AnOpenIsRefusedAndAReadIsFatalNeverEmpty) {
    TempFolder folder(TempFolder::Where::Memory);
    const std::string path = folder.file("打卡.edb");
    ASSERT_TRUE(create_numbered_file(path, 50));
    const std::string bytes = file_bytes(path);

    const ChildEnd refused = run_in_child([&] {
        ExclusiveLock lock(path);
        if (!lock.ok) _exit(3);
        RecordStore store;
        if (store.open_file(path)) std::fprintf(stderr, "opened");
        else std::fprintf(stderr, "%s", open_error_text(RecordStore::last_open_error()).c_str());
    });
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(refused.errors.starts_with(path + "：文件被另一个程序占用，等待超时（SQLite：database is locked"))
        << refused.errors;

    const ChildEnd fatal = run_in_child([&] {
        RecordStore store;
        if (!store.open_file(path)) _exit(4);
        ExclusiveLock lock(path);
        if (!lock.ok) _exit(3);
        std::fprintf(stderr, "records: %lld", static_cast<long long>(store.record_count()));
    });
    EXPECT_TRUE(fatal.fatal()) << fatal.status << " " << fatal.errors;
    EXPECT_NE(fatal.errors.find("\n文件：" + path + "\n操作：统计记录数\n原因：文件被另一个程序占用，等待超时（SQLite："),
              std::string::npos)
        << fatal.errors;
    EXPECT_EQ(file_bytes(path), bytes);
}

}  // namespace
}  // namespace qinghe::faults
