// Reads that fail inside SQLite (an input/output error of the k-th read system call)
// at every read of an open, a full scan, a repeated find_record search and a filtered
// search. A failed read is never taken for the end of the records: the open fails
// with its reason, or the program ends with the box that names the file; a run that
// goes on gives exactly the records of a run without failures.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "child_process.h"
#include "failing_io.h"
#include "fault_support.h"
#include "store/core/open_errors.h"

namespace qinghe::faults {
namespace {

constexpr int kRecords = 300;

struct Reader {
    const char* name;
    // What the reader saw, as text: the numbers of the records it found.
    std::function<std::string(RecordStore&)> read;
};

std::string full_scan(RecordStore& store) {
    std::string seen = "count " + std::to_string(store.record_count()) + ":";
    const int64_t count = store.record_count();
    for (int64_t i = 0; i < count; ++i) {
        seen += " " + std::to_string(read_numbered_record(store));
        store.skip();
    }
    return seen;
}

std::string repeated_search(RecordStore& store) {
    std::string seen;
    store.go_first();
    const int64_t count = store.record_count();
    for (int64_t i = 0; i < count; ++i) {
        if (store.find_record([&] { return static_cast<int>(store.read_number("学号")) % 37 == 5; }))
            seen += " " + std::to_string(read_numbered_record(store));
        store.skip();
    }
    return seen;
}

std::string filtered_search(RecordStore& store) {
    std::string seen;
    const Filter filter{Condition::text_equals("学科", "少儿书法")};
    while (store.find_next(filter)) {
        seen += " " + std::to_string(read_numbered_record(store));
        store.skip();
    }
    return seen;
}

const Reader kReaders[] = {
    {"full scan", full_scan},
    {"repeated find_record", repeated_search},
    {"find_next", filtered_search},
};

class FailingReads : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why_not;
        if (!FailingIo::install(why_not)) GTEST_SKIP() << why_not;
        ASSERT_TRUE(create_numbered_file(path_, kRecords));
        bytes_ = file_bytes(path_);
    }

    // Opens the file and reads; what it saw, or "refused: <reason>" when the open failed.
    std::string open_and_read(const Reader& reader) {
        RecordStore store;
        if (!store.open_file(path_)) return "refused: " + open_error_text(RecordStore::last_open_error());
        std::string seen = reader.read(store);
        store.close_file();
        return seen;
    }

    TempFolder folder_{TempFolder::Where::Memory};
    std::string path_ = folder_.file("打卡.edb");
    std::string bytes_;
};

TEST_F(FailingReads, EveryFailedReadIsRefusedOrFatalNeverFewerRecords) {
    for (const Reader& reader : kReaders) {
        SCOPED_TRACE(reader.name);
        // The reads of a run without failures, counted by arming past the last of them.
        FailingIo::arm(IoCall::Read, INT_MAX, false);
        const std::string whole = open_and_read(reader);
        const int reads = FailingIo::calls();
        FailingIo::disarm();
        ASSERT_GT(reads, 3) << "reads do not go through the replaced system calls";
        ASSERT_FALSE(whole.starts_with("refused"));

        int refused = 0, fatal = 0;
        for (int k = 1; k <= reads; ++k) {
            SCOPED_TRACE("read " + std::to_string(k) + " of " + std::to_string(reads) + " fails");
            const ChildEnd end = run_in_child([&] {
                FailingIo::arm(IoCall::Read, k, false);
                const std::string seen = open_and_read(reader);
                std::fprintf(stderr, "%s", seen.c_str());
            });
            // SQLite reports a read that fails with EIO as a damaged file
            // (SQLITE_IOERR_CORRUPTFS), and the first read of an open as a file it
            // cannot open; the reason carries SQLite's own words either way.
            if (end.fatal()) {
                ++fatal;
                EXPECT_NE(end.errors.find("\n文件：" + path_ + "\n"), std::string::npos) << end.errors;
                EXPECT_NE(end.errors.find("\n原因：文件已损坏（SQLite：database disk image is malformed）"),
                          std::string::npos)
                    << end.errors;
            } else if (end.errors.starts_with("refused: ")) {
                ++refused;
                EXPECT_EQ(end.status, 0);
                EXPECT_NE(end.errors.find(path_ + "："), std::string::npos) << end.errors;
                EXPECT_NE(end.errors.find("SQLite："), std::string::npos) << end.errors;
            } else {
                // Whatever went on did so with every record.
                EXPECT_EQ(end.status, 0) << end.errors;
                EXPECT_EQ(end.errors, whole);
            }
            EXPECT_EQ(file_bytes(path_), bytes_);
            EXPECT_EQ(leftover_files(path_), std::vector<std::string>{});
        }
        std::printf("%-22s %3d reads: %3d refused at the open, %3d fatal\n", reader.name, reads, refused, fatal);
        EXPECT_GT(fatal, 0) << "no failure fell after the open";
    }
}

}  // namespace
}  // namespace qinghe::faults
