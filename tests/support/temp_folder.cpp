#include "temp_folder.h"

#include <linux/magic.h>
#include <stdlib.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qinghe::testing {
namespace {

std::filesystem::path base_of(TempFolder::Where where) {
    struct statfs fs {};
    if (where == TempFolder::Where::Memory && ::statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

std::filesystem::path make_folder(const std::filesystem::path& parent, const char* prefix) {
    std::string tmpl = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp in " + parent.string());
    return tmpl;
}

// The folder of this test program for one place, made by the first process that asks
// for it and removed when that process exits normally. A forked child inherits the
// object but not the ownership.
class ProgramFolder {
public:
    ProgramFolder(TempFolder::Where where, const char* variable) : where_(where), variable_(variable) {}
    ~ProgramFolder() {
        if (owner_ != ::getpid()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    const std::filesystem::path& path() {
        if (!path_.empty()) return path_;
        // Made by the process that started this one: death tests re-run the program.
        const char* inherited = ::getenv(variable_);
        if (inherited != nullptr && *inherited != '\0' && std::filesystem::is_directory(inherited)) {
            path_ = inherited;
            return path_;
        }
        path_ = make_folder(base_of(where_), "qinghe-test-");
        owner_ = ::getpid();
        ::setenv(variable_, path_.c_str(), 1);
        return path_;
    }

private:
    TempFolder::Where where_;
    const char* variable_;
    std::filesystem::path path_;
    pid_t owner_ = 0;
};

ProgramFolder& program_folder(TempFolder::Where where) {
    static ProgramFolder disk(TempFolder::Where::Disk, "QINGHE_TEST_FOLDER");
    static ProgramFolder memory(TempFolder::Where::Memory, "QINGHE_TEST_MEMORY_FOLDER");
    return where == TempFolder::Where::Memory ? memory : disk;
}

// Made before any test runs: a death test's child started before the parent made
// any folder must still find the parent's.
const bool kProgramFoldersMade = [] {
    program_folder(TempFolder::Where::Disk).path();
    program_folder(TempFolder::Where::Memory).path();
    return true;
}();

}  // namespace

TempFolder::TempFolder(Where where) : path_(make_folder(program_folder(where).path(), "")) {}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!previous_cwd_.empty()) std::filesystem::current_path(previous_cwd_, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempFolder::enter() {
    if (previous_cwd_.empty()) previous_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

}  // namespace qinghe::testing
