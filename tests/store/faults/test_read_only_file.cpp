// A record file that cannot be written: every change returns false, the file keeps
// its bytes, reading it still works. Tests run as root, for whom permission bits stop
// no write, so the file is made read-only by a read-only mount of its folder (in a
// mount namespace of this test process), or else by the immutable attribute.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "fault_support.h"

namespace qinghe::faults {
namespace {

// Makes `folder` read-only for this process; `undo` restores it. Says how, or why not.
bool make_read_only(const std::filesystem::path& folder, const std::string& file, std::string& how,
                    std::function<void()>& undo) {
    if (geteuid() != 0) {
        // Without root the permission bits do the job.
        chmod(file.c_str(), 0400);
        chmod(folder.c_str(), 0500);
        undo = [=] {
            chmod(folder.c_str(), 0700);
            chmod(file.c_str(), 0600);
        };
        how = "permission bits";
        return true;
    }
    if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0) {
        if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
            undo = [=] { umount2(folder.c_str(), MNT_DETACH); };
            how = "read-only bind mount";
            return true;
        }
        umount2(folder.c_str(), MNT_DETACH);
    }
    const std::string chattr = "chattr +i '" + file + "' 2>/dev/null";
    if (std::system(chattr.c_str()) == 0) {
        undo = [=] {
            if (std::system(("chattr -i '" + file + "'").c_str()) != 0) ADD_FAILURE() << "chattr -i failed";
        };
        how = "immutable attribute";
        return true;
    }
    return false;
}

TEST(ReadOnlyFile, ChangesFailAndTheFileKeepsItsBytes) {
    TempFolder folder;
    const std::string path = folder.file("打卡.edb");
    ASSERT_TRUE(create_numbered_file(path, 20));
    const std::string before = file_bytes(path);

    std::string how;
    std::function<void()> undo;
    if (!make_read_only(folder.path(), path, how, undo))
        GTEST_SKIP() << "cannot make a file read-only here: no mount namespace and no chattr +i";
    std::printf("made read-only by %s\n", how.c_str());

    RecordStore store;
    if (store.open_file(path)) {
        // Opened for reading only: the records read as ever, and no change goes through.
        EXPECT_EQ(store.record_count(), 20);
        for (int step = 0; step < 5; ++step) store.skip();
        EXPECT_EQ(read_numbered_record(store), 5);
        EXPECT_FALSE(store.add_record(numbered_record(99)));
        EXPECT_FALSE(store.modify_record({std::nullopt, Value::text("新名字")}));
        EXPECT_FALSE(store.delete_record());
        EXPECT_FALSE(store.clear_records());
        // Nothing moved, nothing changed as far as this store can tell.
        EXPECT_EQ(store.record_count(), 20);
        EXPECT_EQ(read_numbered_record(store), 5);
        store.close_file();
    } else {
        std::printf("the read-only file does not open at all\n");
    }
    undo();

    EXPECT_EQ(file_bytes(path), before);
    EXPECT_EQ(leftover_files(path), std::vector<std::string>{});
    std::vector<int> numbers;
    ASSERT_TRUE(read_numbered_file(path, numbers));
    EXPECT_EQ(numbers.size(), 20u);
}

}  // namespace
}  // namespace qinghe::faults
