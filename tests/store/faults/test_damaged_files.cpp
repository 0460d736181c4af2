// Files damaged from outside: removed while open, truncated or overwritten while
// closed. Operations fail or give empty values; nothing crashes, and a file that is
// refused is left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <random>

#include "fault_support.h"

namespace qinghe::faults {
namespace {

constexpr int kRecords = 400;

// Every operation once, reading without the caller's kind checks (a damaged record
// may hold anything). Only what the process survives is asserted here.
void exercise_every_operation(RecordStore& store) {
    const int64_t count = store.record_count();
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
    for (int i = 0; i < 3; ++i) store.skip();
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
    EXPECT_FALSE(store.open_file(path));
}

struct Damage {
    const char* name;
    std::function<std::string(const std::string& bytes)> apply;
};

std::string garbage(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

std::string overwrite(std::string bytes, size_t at, const std::string& with) {
    if (at < bytes.size()) bytes.replace(at, std::min(with.size(), bytes.size() - at), with.substr(0, bytes.size() - at));
    return bytes;
}

constexpr size_t kPage = 4096;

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
         for (size_t at = kPage + 17; at < d.size(); at += 509) d[at] = static_cast<char>(~d[at]);
         return d;
     }},
};

TEST(DamagedFile, TruncatedOrOverwrittenWhileClosed) {
    TempFolder folder;
    const std::string original = folder.file("原样.edb");
    ASSERT_TRUE(create_numbered_file(original, kRecords));
    const std::string bytes = file_bytes(original);
    ASSERT_GE(bytes.size(), 6 * kPage) << "the damages assume a file of several pages";

    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        const std::string path = folder.file("打卡.edb");
        const std::string damaged = damage.apply(bytes);
        ASSERT_TRUE(write_file_bytes(path, damaged));
        RecordStore store;
        if (store.open_file(path)) {
            exercise_every_operation(store);
            store.close_file();
            std::printf("%-40s opens; every operation survived\n", damage.name);
        } else {
            EXPECT_EQ(file_bytes(path), damaged) << "a refused file was changed";
            std::printf("%-40s refused, file unchanged\n", damage.name);
        }
        EXPECT_FALSE(store.has_current_file());
        EXPECT_EQ(leftover_files(path), std::vector<std::string>{});
        std::filesystem::remove(path);
    }
}

}  // namespace
}  // namespace qinghe::faults
