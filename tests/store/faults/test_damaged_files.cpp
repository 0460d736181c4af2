// Files damaged from outside: removed while open, truncated or overwritten while
// closed. A damaged file is never read as fewer records: it is refused at the open,
// with the reason, or a read of it ends the program with a box that names the file.
// Either way nothing is written and the file keeps its bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <random>

#include "child_process.h"
#include "fault_support.h"
#include "store/core/ledger.h"
#include "store/core/open_errors.h"
#include "store/missing_file_text.h"
#include "store/sqlite/record_file.h"
#include "store/core/records.h"
#include "store/sqlite/connection.h"

namespace qinghe::faults {
namespace {

// With this many records the file spans several pages; the closed-file test asserts at least six
// pages.
constexpr int kRecords = 400;

// Every operation once, reading without the caller's kind checks (a damaged record
// may hold anything). Only what the process survives is asserted here.
void exercise_every_operation(RecordStore& store) {
    const int64_t count = store.record_count();
    // The loop runs count + 2 times, so reads and skips also go two steps past the last record.
    for (int64_t i = 0; i <= count + 1; ++i) {
        for (const char* field : {"学号", "姓名", "性别", "学科", "打卡"}) {
            (void)store.read_field(field);
            (void)store.read_display(field);
        }
        store.skip();
    }
    store.go_first();
    (void)store.find_record([&] { return store.read_display("姓名") == "学生7号"; });
    store.go_first();
    (void)store.find_next({Condition::number_equals("学号", 250)});
    store.go_first();
    (void)store.find_next({Condition::text_contains("姓名", "9号")});
    store.go_first();
    (void)store.find_next({Condition::date_within("打卡", make_datetime(2020, 1, 3), make_datetime(2020, 1, 9))});
    store.go_first();
    (void)store.add_record(numbered_record(5000));
    (void)store.modify_record({std::nullopt, Value::text("改")});
    (void)store.delete_record();
    (void)store.purge_deleted();
    (void)store.clear_records();
}

TEST(DamagedFile, RemovedWhileOpen) {
    TempFolder folder;
    const std::string path = folder.file("打卡.edb");
    ASSERT_TRUE(create_numbered_file(path, kRecords));
    RecordStore store;
    ASSERT_TRUE(store.open_file(path));
    // The cursor is moved off the first record before the file's name disappears.
    for (int i = 0; i < 3; ++i) store.skip();
    // On POSIX the open connection keeps the unlinked file's data reachable while its name is
    // gone.
    ASSERT_EQ(unlink(path.c_str()), 0);

    // A change now would go into a file nobody can find again: it must not be
    // reported as done.
    EXPECT_FALSE(store.add_record(numbered_record(5000)));
    EXPECT_FALSE(store.modify_record({std::nullopt, Value::text("改")}));
    EXPECT_FALSE(store.delete_record());
    EXPECT_FALSE(store.clear_records());
    exercise_every_operation(store);
    store.close_file();
    // Nothing was brought back at the old name, and no journal was left.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(leftover_files(path), std::vector<std::string>{});
    // The file no longer exists, so reopening it by the old name must fail instead of creating a
    // new one.
    EXPECT_FALSE(store.open_file(path));
}

// apply maps the sound file's bytes to damaged bytes and leaves the original string untouched. The
// name labels both the trace and the printed table.
struct Damage {
    const char* name;
    std::function<std::string(const std::string& bytes)> apply;
};

std::string garbage(size_t n, unsigned seed) {
    // Seeding makes each damage the same bytes on every run, and each damage uses its own seed so
    // no two garbage blocks match.
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

std::string overwrite(std::string bytes, size_t at, const std::string& with) {
    // Bytes are replaced from `at` onward but never past the end, so the length does not change.
    // Size 10, at 8, with 4 bytes replaces 2 bytes with the first 2 of `with`. An `at` beyond the
    // end leaves the bytes as they are.
    if (at < bytes.size()) bytes.replace(at, std::min(with.size(), bytes.size() - at), with.substr(0, bytes.size() - at));
    return bytes;
}

// Every page-aimed offset and length below is a multiple of this.
constexpr size_t kPage = 4096;

// The first 100 bytes are SQLite's database header. "truncated to half" rounds down to whole
// pages: 10 pages of 40960 bytes give 20480 bytes, that is 5 pages.
const Damage kDamages[] = {
    {"truncated to nothing", [](const std::string&) { return std::string(); }},
    {"truncated inside the header", [](const std::string& b) { return b.substr(0, 60); }},
    {"truncated to one page", [](const std::string& b) { return b.substr(0, kPage); }},
    {"truncated to half", [](const std::string& b) { return b.substr(0, b.size() / 2 / kPage * kPage); }},
    {"last page cut off", [](const std::string& b) { return b.substr(0, b.size() - kPage); }},
    {"a few bytes cut off", [](const std::string& b) { return b.substr(0, b.size() - 7); }},
    {"all garbage", [](const std::string& b) { return garbage(b.size(), 1); }},
    {"garbage header", [](const std::string& b) { return overwrite(b, 0, garbage(100, 2)); }},
    {"garbage over page 1 after the header", [](const std::string& b) { return overwrite(b, 100, garbage(kPage - 100, 3)); }},
    {"garbage over page 2", [](const std::string& b) { return overwrite(b, kPage, garbage(kPage, 4)); }},
    {"garbage over every page but the first",
     [](const std::string& b) { return overwrite(b, kPage, garbage(b.size() - kPage, 5)); }},
    {"garbage over the last page", [](const std::string& b) { return overwrite(b, b.size() - kPage, garbage(kPage, 6)); }},
    {"zeros over a middle page",
     [](const std::string& b) { return overwrite(b, b.size() / 2 / kPage * kPage, std::string(kPage, '\0')); }},
    {"scattered bytes flipped",
     [](const std::string& b) {
         std::string d = b;
         // Every 509th byte from offset 4113 is inverted, and page 1 is left whole. Since 509 does
         // not divide 4096, the flipped position moves within each page.
         for (size_t at = kPage + 17; at < d.size(); at += 509) d[at] = static_cast<char>(~d[at]);
         return d;
     }},
};

// Every read a window makes: a full scan of every field, then the searches.
void read_everything(RecordStore& store) {
    // Unlike exercise_every_operation, this reads through CheckInRecord::read, so the kind checks
    // a window applies take part.
    const int64_t count = store.record_count();
    for (int64_t i = 0; i < count; ++i) {
        (void)CheckInRecord::read(store);
        store.skip();
    }
    store.go_first();
    (void)store.find_record([&] { return store.read_text("姓名") == "学生7号"; });
    store.go_first();
    (void)store.find_next({Condition::number_equals("学号", 250)});
    store.go_first();
    (void)store.find_next({Condition::date_within("打卡", make_datetime(2020, 1, 3), make_datetime(2020, 1, 9))});
}

// Each damage is written under 打卡.edb and read in a child process, because a read may end that
// process. The parent then checks the child's outcome and that the file kept its damaged bytes.
TEST(DamagedFile, TruncatedOrOverwrittenWhileClosed) {
    TempFolder folder;
    const std::string original = folder.file("原样.edb");
    ASSERT_TRUE(create_numbered_file(original, kRecords));
    const std::string bytes = file_bytes(original);
    // Damages such as "garbage over page 2" and "last page cut off" need several pages to mean
    // what their names say.
    ASSERT_GE(bytes.size(), 6 * kPage) << "the damages assume a file of several pages";

    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        // Every round uses the same path; the remove at the end of the loop makes each damage
        // start from no file.
        const std::string path = folder.file("打卡.edb");
        const std::string damaged = damage.apply(bytes);
        ASSERT_TRUE(write_file_bytes(path, damaged));
        const ChildEnd end = run_in_child([&] {
            RecordStore store;
            if (!store.open_file(path)) {
                std::fprintf(stderr, "refused: %s", open_error_text(RecordStore::last_open_error()).c_str());
                return;
            }
            read_everything(store);
            std::fprintf(stderr, "read whole");
        });
        // Two outcomes are accepted. One is a fatal end whose box names the file and a reason. The
        // other is a normal exit after either a refusal naming the path or a complete read.
        if (end.fatal()) {
            EXPECT_NE(end.errors.find("文件：" + path), std::string::npos) << end.errors;
            EXPECT_NE(end.errors.find("原因："), std::string::npos) << end.errors;
        } else {
            ASSERT_EQ(end.status, 0) << end.errors;
            // A refusal must name the path followed by a full-width colon.
            if (end.errors.starts_with("refused: ")) EXPECT_NE(end.errors.find(path + "："), std::string::npos);
            else EXPECT_EQ(end.errors, "read whole");
        }
        // One line per damage in the log, the outcome cut to 60 bytes.
        std::printf("%-40s %s\n", damage.name, end.fatal() ? "fatal on read" : end.errors.substr(0, 60).c_str());
        // The child wrote nothing: the file still holds exactly what this round wrote.
        EXPECT_EQ(file_bytes(path), damaged) << "a damaged file was changed";
        EXPECT_EQ(leftover_files(path), std::vector<std::string>{});
        std::filesystem::remove(path);
    }
}

// ---------------------------------------------------------------------------------
// Each of the five files, damaged in each way a user may meet: what the user sees,
// and that the file keeps its bytes.

enum class Harm { RandomPage, TruncatedToHalf, RandomBytes, ForeignSqlite, OtherLayout, NotReadable };

struct HarmCase {
    const RecordLayout* layout;
    Harm harm;
};

// These strings become parts of the test names in the instantiation below, so they use only
// letters.
std::string harm_name(Harm h) {
    switch (h) {
        case Harm::RandomPage: return "RandomPage";
        case Harm::TruncatedToHalf: return "TruncatedToHalf";
        case Harm::RandomBytes: return "RandomBytes";
        case Harm::ForeignSqlite: return "ForeignSqlite";
        case Harm::OtherLayout: return "OtherLayout";
        case Harm::NotReadable: return "NotReadable";
    }
    return "?";
}

// Layouts are told apart by address. Any layout not listed counts as check-ins.
std::string file_tag(const RecordLayout* layout) {
    if (layout == &kSettingsLayout) return "Settings";
    if (layout == &kSubjectLayout) return "Subjects";
    if (layout == &kStudentLayout) return "Students";
    if (layout == &kRechargeLayout) return "Recharges";
    if (layout == &kLedgerLayout) return "Ledger";
    return "CheckIns";
}

// googletest finds this by argument-dependent lookup and uses it to print the parameter in failure
// messages.
void PrintTo(const HarmCase& c, std::ostream* os) { *os << file_tag(c.layout) << "/" << harm_name(c.harm); }

// A record of the layout, different for each n.
std::vector<Value> sample_record(const RecordLayout& layout, int n) {
    // Each n gets its own hour from 2024-03-01.
    const DateTime when{make_datetime(2024, 3, 1).seconds + int64_t{n} * 3600};
    const std::string name = "学生" + std::to_string(n);
    // The settings record is the same for every n; only one is ever written for that file.
    if (&layout == &kSettingsLayout) return SettingsRecord{true, true, false, true, "密码", true}.values();
    if (&layout == &kSubjectLayout) return SubjectRecord{"学科" + std::to_string(n)}.values();
    if (&layout == &kStudentLayout) return StudentRecord{10001 + n, name, n % 2 == 0, "实验小学", "138", ""}.values();
    if (&layout == &kRechargeLayout) return RechargeRecord{10001.0 + n, name, "男", when, "一年级英语", 10, 2}.values();
    if (&layout == &kLedgerLayout) {
        LedgerEntry e;
        e.时间 = when;
        e.桌台 = "前台";
        e.动作 = LedgerAction::CheckIn;
        e.学号 = 10001.0 + n;
        e.姓名 = name;
        e.学科 = "一年级英语";
        e.课时 = -1;
        e.余额 = 9;
        e.充值记录 = n;
        e.打卡记录 = n;
        return e.values();
    }
    return CheckInRecord{10001.0 + n, name, "女", "一年级英语", when}.values();
}

// Reads the file as the windows do: every field of every record with its kind check
// (the settings file: its first record only).
void read_as_the_windows_do(RecordStore& store, const RecordLayout& layout) {
    // The settings file is read as its first record only.
    if (&layout == &kSettingsLayout) {
        (void)SettingsRecord::read(store);
        return;
    }
    const int64_t count = store.record_count();
    for (int64_t i = 0; i < count; ++i) {
        if (&layout == &kSubjectLayout) (void)SubjectRecord::read(store);
        else if (&layout == &kStudentLayout) (void)StudentRecord::read(store);
        else if (&layout == &kRechargeLayout) (void)RechargeRecord::read(store);
        else if (&layout == &kLedgerLayout) (void)LedgerEntry::read(store);
        else (void)CheckInRecord::read(store);
        store.skip();
    }
}

// The rootpage column gives the 1-based page of the records table's b-tree, which starts at byte
// (page − 1) × kPage: root 2 starts at byte 4096. The result is -1 when that row cannot be read.
int root_page_of_records(const std::string& path) {
    sql::Database db;
    sql::Statement st;
    if (!db.open(path, SQLITE_OPEN_READONLY) ||
        !st.prepare(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'records'") ||
        st.step() != sql::Statement::Step::Row)
        return -1;
    return static_cast<int>(st.column_int64(0));
}

class DamagedRecordFile : public ::testing::TestWithParam<HarmCase> {
protected:
    // The folder is entered so that the bare file name the test opens resolves inside it.
    void SetUp() override { folder_.enter(); }

    // Writes the file in its sound form, then harms it.
    void make_harmed_file() {
        const RecordLayout& layout = *GetParam().layout;
        const std::string path = file();
        // The settings file gets one record and every other file gets 300.
        const int records = &layout == &kSettingsLayout ? 1 : 300;
        switch (GetParam().harm) {
            case Harm::OtherLayout: {
                // Made under a neutral name, since a file named as one of the five
                // opens only with its own fields.
                const RecordLayout& other = &layout == &kSettingsLayout ? kSubjectLayout : kSettingsLayout;
                const std::string scratch = folder_.file("scratch.edb");
                ASSERT_TRUE(create_record_file(scratch, other));
                fill(scratch, other, 3);
                // Renaming gives the other layout's file the name of the layout under test.
                std::filesystem::rename(scratch, path);
                return;
            }
            case Harm::ForeignSqlite: {
                sql::Database db;
                // A valid SQLite database with its own records table, made without this program's
                // file functions.
                ASSERT_TRUE(db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
                ASSERT_TRUE(db.execute("CREATE TABLE records(id INTEGER PRIMARY KEY, x TEXT);"
                                       "INSERT INTO records(x) VALUES('别的程序')"));
                return;
            }
            case Harm::NotReadable:
                // Tests run as root, whom permissions do not stop: a folder in the
                // file's place is what cannot be read here.
                std::filesystem::create_directory(path);
                return;
            default: break;
        }
        ASSERT_TRUE(create_record_file(path, layout));
        fill(path, layout, records);
        std::string bytes = file_bytes(path);
        if (GetParam().harm == Harm::TruncatedToHalf) {
            // Half the size, cut without regard to page boundaries.
            bytes.resize(bytes.size() / 2);
        } else if (GetParam().harm == Harm::RandomBytes) {
            bytes = garbage(bytes.size(), 11);
        } else {
            const int root = root_page_of_records(path);
            // Page 1 holds the header and the schema; aiming at a later root page keeps both whole
            // while the records are unreadable.
            ASSERT_GT(root, 1);
            bytes = overwrite(bytes, static_cast<size_t>(root - 1) * kPage, garbage(kPage, 12));
        }
        ASSERT_TRUE(write_file_bytes(path, bytes));
    }

    // An ASSERT failure here returns only from this helper. The test detects it through
    // HasFatalFailure right after make_harmed_file.
    static void fill(const std::string& path, const RecordLayout& layout, int records) {
        RecordStore store;
        ASSERT_TRUE(store.open_file(path));
        for (int n = 0; n < records; ++n) ASSERT_TRUE(store.add_record(sample_record(layout, n)));
        store.close_file();
    }

    std::string file() const { return folder_.file(std::string(GetParam().layout->file_name)); }

    TempFolder folder_{TempFolder::Where::Memory};
};

TEST_P(DamagedRecordFile, IsNamedWithItsReasonAndKeepsItsBytes) {
    const RecordLayout& layout = *GetParam().layout;
    make_harmed_file();
    // A fatal failure in any helper above leaves no file worth checking.
    if (HasFatalFailure()) return;
    const std::string path = file();
    const bool is_folder = std::filesystem::is_directory(path);
    // A folder has no bytes to compare, so it is checked for emptiness at the end instead.
    const std::string before = is_folder ? std::string() : file_bytes(path);

    // The program's way: open by the bare name in the data folder, then read.
    const ChildEnd end = run_in_child([&] {
        RecordStore store;
        // The bare name resolves in the folder entered in SetUp, as the program opens its files.
        if (!store.open_file(std::string(layout.file_name))) {
            std::fprintf(stderr, "%s", missing_file_text(layout).c_str());
            return;
        }
        read_as_the_windows_do(store, layout);
        std::fprintf(stderr, "read whole");
    });

    const auto expect_missing_box = [&](const std::string& reason) {
        // A refusal is a normal return from the child, so it must exit with status 0.
        ASSERT_EQ(end.status, 0) << end.errors;
        // The expected text is the layout's message, a newline, the full path, a full-width colon
        // and the reason.
        EXPECT_EQ(end.errors, std::string(layout.missing_message) + "\n" + path + "：" + reason);
    };
    switch (GetParam().harm) {
        case Harm::RandomPage:
            // The header and the field list are whole: the open succeeds, the read ends it.
            ASSERT_TRUE(end.fatal()) << end.errors;
            EXPECT_TRUE(end.errors.starts_with("运行时出错!\n\n错误信息：读取数据库出错\n\n文件：" + path + "\n"))
                << end.errors;
            // The field being read, or the count when an index answered it.
            EXPECT_TRUE(end.errors.find("\n字段：") != std::string::npos ||
                        end.errors.find("\n操作：统计记录数\n") != std::string::npos)
                << end.errors;
            EXPECT_NE(end.errors.find("\n原因：文件已损坏（SQLite："), std::string::npos) << end.errors;
            break;
        case Harm::TruncatedToHalf:
            expect_missing_box("文件已损坏（文件比文件头记载的短，像是被截断了）");
            break;
        case Harm::RandomBytes:
            expect_missing_box("不是本程序的记录文件（不是 SQLite 数据库文件）");
            break;
        case Harm::ForeignSqlite:
            expect_missing_box("不是本程序的记录文件（是另一个程序的 SQLite 数据库）");
            break;
        case Harm::OtherLayout:
            // Each reason names the fields of the other layout the file was made with.
            expect_missing_box(&layout == &kSettingsLayout
                                   ? "文件的字段不是这个文件应有的字段（它的字段是学科，是学科.edb的格式）"
                                   : "文件的字段不是这个文件应有的字段（它的字段是打卡、充值、管理、查询、密码、登陆，是设置.edb的格式）");
            break;
        case Harm::NotReadable:
            expect_missing_box("无法读取文件（这是一个文件夹，不是文件）");
            break;
    }
    // Nothing was written: the same bytes, no journal.
    if (is_folder) EXPECT_TRUE(std::filesystem::is_empty(path));
    else EXPECT_EQ(file_bytes(path), before);
    EXPECT_EQ(leftover_files(path), std::vector<std::string>{});
}

// Builds six cases for every layout all_layouts() returns.
std::vector<HarmCase> every_file_and_harm() {
    std::vector<HarmCase> cases;
    for (const RecordLayout* layout : all_layouts())
        for (Harm h : {Harm::RandomPage, Harm::TruncatedToHalf, Harm::RandomBytes, Harm::ForeignSqlite,
                       Harm::OtherLayout, Harm::NotReadable})
            cases.push_back({layout, h});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RecordFiles, DamagedRecordFile, ::testing::ValuesIn(every_file_and_harm()),
                         [](const ::testing::TestParamInfo<HarmCase>& info) {
                             // Names such as Ledger_RandomPage.
                             return file_tag(info.param.layout) + "_" + harm_name(info.param.harm);
                         });

}  // namespace
}  // namespace qinghe::faults
