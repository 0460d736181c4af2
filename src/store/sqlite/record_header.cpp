#include "store/sqlite/record_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "store/sqlite/record_file.h"

namespace qinghe {
namespace {

constexpr size_t kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3";  // 16 bytes with its terminating NUL

// Reads up to the header's 100 bytes; `got` tells how many the file had.
bool read_header(const std::string& path, unsigned char* header, size_t& got, off_t& file_size, int& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) error = errno;
    if (ok && !S_ISREG(st.st_mode)) {
        error = EISDIR;
        ok = false;
    }
    got = 0;
    while (ok && got < kHeaderSize) {
        const ssize_t n = ::pread(fd, header + got, kHeaderSize - got, static_cast<off_t>(got));
        if (n < 0) {
            error = errno;
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    file_size = st.st_size;
    return ok;
}

HeaderVerdict refused(HeaderProblem problem, int error = 0) {
    return {HeaderCheck::NotRecordFile, problem, error};
}

}  // namespace

HeaderVerdict inspect_record_file_header(const std::string& path) {
    unsigned char h[kHeaderSize];
    size_t got = 0;
    off_t file_size = 0;
    int error = 0;
    if (!read_header(path, h, got, file_size, error)) return refused(HeaderProblem::Unreadable, error);
    if (got < kHeaderSize) {
        // An empty file, or the start of a header: what is left of a cut-off file.
        const bool starts_like_ours = std::memcmp(h, kMagic, std::min(got, sizeof kMagic)) == 0;
        return refused(starts_like_ours ? HeaderProblem::Short : HeaderProblem::NotSqlite);
    }
    if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return refused(HeaderProblem::NotSqlite);
    if (static_cast<int32_t>(header_number(h + 68)) != kRecordFileApplicationId ||
        static_cast<int32_t>(header_number(h + 60)) != kRecordFileFormatVersion)
        return refused(HeaderProblem::ForeignSqlite);

    // Rollback-journal files only: a WAL-mode file would get -wal and -shm files beside it.
    if (h[18] == 2 || h[19] == 2) return refused(HeaderProblem::Journaled);
    if (h[18] != 1 || h[19] != 1) return refused(HeaderProblem::BadHeader);

    // Page size: a power of two from 512 to 32768, or 1 for 65536.
    const uint32_t raw_page = uint32_t{h[16]} << 8 | h[17];
    const uint32_t page_size = raw_page == 1 ? 65536 : raw_page;
    if (page_size < 512 || (page_size & (page_size - 1)) != 0) return refused(HeaderProblem::BadHeader);

    // The page count at 28 is only meaningful when the change counter (24) matches the
    // version-valid-for number (92); every SQLite since 3.7.0 keeps them equal.
    const uint64_t page_count = header_number(h + 28);
    if (page_count == 0 || header_number(h + kChangeCounterAt) != header_number(h + 92))
        return refused(HeaderProblem::BadHeader);
    HeaderVerdict verdict{HeaderCheck::RecordFile};
    verdict.change_counter = header_number(h + kChangeCounterAt);
    verdict.schema_cookie = header_number(h + kSchemaCookieAt);
    if (page_count * page_size > static_cast<uint64_t>(file_size)) verdict.check = HeaderCheck::ShorterThanHeader;
    return verdict;
}

HeaderCheck check_record_file_header(const std::string& path) { return inspect_record_file_header(path).check; }

}  // namespace qinghe
