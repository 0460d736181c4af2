#pragma once
// TempFolder: a fresh, empty folder for one test, removed with everything in it when
// the object goes. Plain C++ (no Qt, no gtest), so that every test folder can use it.
//
// A test process that ends without unwinding (a death test's child ends in _exit)
// would leave its folders behind. So every folder is made inside one folder per test
// program, which the program's first process makes at start-up and removes at exit;
// the processes it starts (death tests re-run the program) find it through the
// environment and make their folders inside it too.
#include <filesystem>
#include <string>

namespace qinghe::testing {

class TempFolder {
public:
    // On disk, or in memory (tmpfs, when there is one): for tests whose point is not
    // what reaches the disk, and whose durable commits would otherwise spend most of
    // their time in fsync.
    enum class Where { Disk, Memory };
    explicit TempFolder(Where where = Where::Disk);
    // Goes back to the working directory it left, if it entered itself, then removes the folder.
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Makes the folder the working directory for as long as it lives.
    void enter();

private:
    std::filesystem::path path_;
    std::filesystem::path previous_cwd_;
};

}  // namespace qinghe::testing
