// One copy of the program per data folder: a second start finds the first, wakes it
// and ends; a lock left by a killed copy does not stand in the way.
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QLockFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "shell/single_copy.h"
#include "temp_folder.h"

namespace qinghe {
namespace {

QString folder_of(const testing::TempFolder& folder) { return QString::fromStdString(folder.path().string()); }

TEST(SingleCopy, ASecondCopyOnTheSameFolderWakesTheFirstAndAnotherFolderIsFree) {
    testing::TempFolder folder;
    testing::TempFolder other_folder;
    SingleCopy first(folder_of(folder));
    ASSERT_EQ(first.claim(), SingleCopy::Claim::Ours);
    QSignalSpy woken(&first, &SingleCopy::woken);

    // The same folder by another path is the same folder.
    SingleCopy second(folder_of(folder) + "/.");
    EXPECT_EQ(second.claim(), SingleCopy::Claim::OtherWoken);
    EXPECT_TRUE(woken.count() > 0 || woken.wait(5000));

    SingleCopy elsewhere(folder_of(other_folder));
    EXPECT_EQ(elsewhere.claim(), SingleCopy::Claim::Ours);

    // Once the first copy has ended, the folder is free again.
    first.release();
    SingleCopy third(folder_of(folder));
    EXPECT_EQ(third.claim(), SingleCopy::Claim::Ours);
}

TEST(SingleCopy, ALockLeftByAKilledCopyDoesNotBlockTheNextStart) {
    testing::TempFolder folder;
    const QString lock_path = QDir(folder_of(folder)).filePath(SingleCopy::lock_file_name());
    // A copy that takes the lock and dies without giving it up.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        QLockFile lock(lock_path);
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(lock_path));

    SingleCopy next(folder_of(folder));
    EXPECT_EQ(next.claim(), SingleCopy::Claim::Ours);
}

// A copy that holds the folder but no longer answers (stopped in a debugger, hung):
// the second start says so instead of starting a second copy.
TEST(SingleCopy, AFirstCopyThatDoesNotAnswerIsReportedNotJoined) {
    testing::TempFolder folder;
    QLockFile held(QDir(folder_of(folder)).filePath(SingleCopy::lock_file_name()));
    ASSERT_TRUE(held.tryLock(0));  // held by this live process, with no socket listening
    SingleCopy second(folder_of(folder));
    EXPECT_EQ(second.claim(), SingleCopy::Claim::OtherSilent);
}

}  // namespace
}  // namespace qinghe
