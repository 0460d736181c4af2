// TempFolder: removed with its contents, the working directory given back, and no
// folder left by a process that ends without unwinding, as a death test's child does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace qinghe::testing {
namespace {

TEST(TempFolder, GoesWithEverythingInItAndGivesBackTheWorkingDirectory) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::path made;
    for (const auto where : {TempFolder::Where::Disk, TempFolder::Where::Memory}) {
        {
            TempFolder folder(where);
            made = folder.path();
            EXPECT_TRUE(std::filesystem::is_empty(made));
            folder.enter();
            EXPECT_EQ(std::filesystem::current_path(), made);
            std::filesystem::create_directories("a/b");
            std::ofstream("a/b/打卡.edb") << "x";
            EXPECT_NE(TempFolder(where).path(), made);
        }
        EXPECT_FALSE(std::filesystem::exists(made));
        EXPECT_EQ(std::filesystem::current_path(), before);
    }
}

// The child of a threadsafe death test runs the program again and ends in _exit, so
// no destructor of its runs: its folder must be inside the folder this process
// removes at exit.
TEST(TempFolderDeathTest, AChildThatEndsWithoutUnwindingMakesItsFolderInsideOurs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto where : {TempFolder::Where::Disk, TempFolder::Where::Memory}) {
        const std::filesystem::path ours = TempFolder(where).path().parent_path();
        EXPECT_EXIT(
            {
                TempFolder folder(where);
                std::fprintf(stderr, "made %s\n", folder.path().parent_path().c_str());
                _exit(0);
            },
            ::testing::ExitedWithCode(0), "made " + ours.string() + "\n");
    }
}

}  // namespace
}  // namespace qinghe::testing
