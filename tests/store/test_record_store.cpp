// The RecordStore contract: open files and the current file, the cursor, reading,
// adding and changing records, searching, and the behaviour with no current file;
// each on SQLite files and on a PostgreSQL server.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "record_test_support.h"
#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

using testing_support::Backend;

// Fixture run once per backend through the instantiation at the end of the file. Each test gets a
// fresh RecordStore `store`, plus the folder helpers create_file, raw, on_server and folder_ from
// BackendFolderTest.
class RecordStoreTest : public testing_support::BackendFolderTest {
protected:
    // A 学生.edb holding students 10001.. with the given names, opened in `store`.
    void open_students(const std::vector<std::string>& names) {
        // An ASSERT in this void helper returns only from the helper. The failure is still
        // recorded, but the calling test keeps running on a partly filled file.
        ASSERT_TRUE(create_file("学生.edb", kStudentLayout));
        ASSERT_TRUE(store.open_file("学生"));
        // Record i gets number 10001 + i and a boolean that is true for even i. For {"甲", "乙"}
        // that writes (10001, 甲, true) and (10002, 乙, false); the later walks read the second
        // one's boolean as 假.
        for (size_t i = 0; i < names.size(); ++i)
            ASSERT_TRUE(store.add_record({Value::integer(10001 + static_cast<int>(i)),
                                          Value::text(names[i]), Value::boolean(i % 2 == 0)}));
        // add_record leaves the cursor on the record it added, so without this the cursor would
        // stand on the last student.
        store.go_first();
    }

    // Names from the cursor to the end, leaving the cursor at the end.
    std::vector<std::string> names_from_cursor() {
        std::vector<std::string> names;
        // The guard caps the loop at 1000 turns, so a skip that never returned false could not
        // hang the test.
        for (int guard = 0; guard < 1000; ++guard) {
            // The read comes before the skip, and the name is kept only when skip returns true.
            // Skip returns true even from the last record to the end, then false at the end. With
            // 甲, 乙: 甲 is kept, 乙 is kept, then the empty end read is dropped.
            const std::string name = store.read_text("姓名");
            if (!store.skip()) break;
            names.push_back(name);
        }
        return names;
    }

    // Rewinds first, so the result never depends on where the cursor was, and leaves the cursor at
    // the end.
    std::vector<std::string> all_names() {
        store.go_first();
        return names_from_cursor();
    }

    // Files opened here stay open for the whole test. That is why a second open of 学生 fails in
    // several tests.
    RecordStore store;
};

// A name gets .edb when it has no extension or ends in a bare dot. Dots in a folder part
// ("data.v2/") do not count. Any other extension ("a.b", "notes.txt") is kept as it is.
TEST(RecordFileName, CompletionWithEdb) {
    const std::pair<const char*, const char*> cases[] = {
        {"打卡", "打卡.edb"},         {"打卡.edb", "打卡.edb"},   {"打卡.", "打卡.edb"},
        {"data.v2/打卡", "data.v2/打卡.edb"}, {"./学生", "./学生.edb"}, {"a.b", "a.b"},
        {"notes.txt", "notes.txt"},   {"dir/x.", "dir/x.edb"},
    };
    for (const auto& [name, completed] : cases) EXPECT_EQ(complete_record_file_name(name), completed);
}

// Every spelling of the open file must be refused on both backends. The file-system links exist
// only when not on_server, yet "link" and "hard" are still expected to fail there.
TEST_P(RecordStoreTest, OneFileIsNeverOpenTwiceUnderAnyName) {
    open_students({"甲", "乙"});
    // Moves to the second record, so the check inside the loop can tell a reset cursor from an
    // untouched one.
    ASSERT_TRUE(store.skip());
    std::filesystem::create_directory("sub");
    if (!on_server()) {
        std::filesystem::create_symlink(folder_ / "学生.edb", "link.edb");
        std::filesystem::create_hard_link("学生.edb", "hard.edb");
    }
    const std::string again[] = {"学生",      "学生.edb", "./学生", "sub/../学生.edb",
                                 (folder_ / "学生").string(), "link", "hard"};
    for (const std::string& name : again) {
        EXPECT_FALSE(store.open_file(name)) << name;
        // The first file stays current with its cursor on the second record.
        EXPECT_EQ(store.read_text("姓名"), "乙") << name;
    }
}

TEST_P(RecordStoreTest, TheLastOpenedFileIsCurrentAndClosingLeavesNoneCurrent) {
    ASSERT_TRUE(create_file("学科.edb", kSubjectLayout));
    open_students({"甲"});
    // Opening a second file makes it current while 学生.edb stays open.
    ASSERT_TRUE(store.open_file("学科"));
    ASSERT_TRUE(store.add_record({Value::text("数学")}));
    EXPECT_EQ(store.record_count(), 1);
    EXPECT_EQ(store.read_text("学科"), "数学");

    // Closes only the current file, 学科. No other open file becomes current, so the calls below act
    // on no file.
    store.close_file();
    EXPECT_FALSE(store.has_current_file());
    EXPECT_EQ(store.record_count(), 0);
    EXPECT_FALSE(store.add_record({Value::text("x")}));
    // 学生.edb is still open, so it cannot be opened a second time.
    EXPECT_FALSE(store.open_file("学生"));
    // Reopening 学科 shows the record added before the close, so the close kept it.
    EXPECT_TRUE(store.open_file("学科"));
    EXPECT_EQ(store.record_count(), 1);
    // Reads the table directly: the one student from open_students is still in 学生.edb.
    EXPECT_EQ(raw("学生.edb", "SELECT count(*) FROM records"), std::vector<std::string>{"1"});
}

// go_first and close_file are no-ops here. Every call that reports a result returns false or 0.
TEST_P(RecordStoreTest, WithNoCurrentFileOperationsFailQuietly) {
    EXPECT_EQ(store.record_count(), 0);
    store.go_first();
    store.close_file();
    EXPECT_FALSE(store.skip());
    EXPECT_FALSE(store.add_record({Value::text("x")}));
    EXPECT_FALSE(store.modify_record({Value::text("x")}));
    EXPECT_FALSE(store.delete_record());
    EXPECT_FALSE(store.purge_deleted());
    EXPECT_FALSE(store.clear_records());
    EXPECT_FALSE(store.find_record([] { return true; }));
    EXPECT_FALSE(store.find_next({}));
    EXPECT_FALSE(store.has_current_file());
}

TEST_P(RecordStoreTest, AFreshFileStandsOnItsFirstRecordOrAtTheEndWhenEmpty) {
    open_students({"甲", "乙"});
    // Close and reopen, so the cursor position below comes from opening and not from the adds.
    store.close_file();
    ASSERT_TRUE(store.open_file("学生.edb"));
    EXPECT_EQ(store.read_number("学号"), 10001);
    EXPECT_EQ(store.read_text("姓名"), "甲");
    // Reading does not move the cursor, so a repeated read gives the same value.
    EXPECT_EQ(store.read_text("姓名"), "甲");  // reading does not move the cursor
    store.close_file();

    ASSERT_TRUE(create_file("设置.edb", kSettingsLayout));
    ASSERT_TRUE(store.open_file("设置"));
    // An empty file opens with its cursor at the end. Reads there give the empty value of each
    // kind: false for a boolean, "" for a text.
    EXPECT_EQ(store.record_count(), 0);
    EXPECT_FALSE(store.read_bool("打卡"));
    EXPECT_EQ(store.read_text("密码"), "");
    EXPECT_FALSE(store.skip());
    EXPECT_FALSE(store.modify_record({Value::boolean(true)}));
    EXPECT_FALSE(store.delete_record());
    EXPECT_FALSE(store.find_record([] { return true; }));
    // The refused modify and delete wrote nothing to the table.
    EXPECT_EQ(raw("设置.edb", "SELECT count(*) FROM records"), std::vector<std::string>{"0"});
}

TEST_P(RecordStoreTest, SkipReachesTheEndOnceAndTheEndReadsEmptyValues) {
    ASSERT_TRUE(create_file("充值.edb", kRechargeLayout));
    ASSERT_TRUE(store.open_file("充值"));
    // Seven values, one for each field of kRechargeLayout.
    ASSERT_TRUE(store.add_record({Value::number(10001), Value::text("甲"), Value::text("男"),
                                  Value::datetime(make_datetime(2024, 3, 1, 8)), Value::text("数学"),
                                  Value::number(10), Value::number(2)}));
    store.go_first();
    // From the last record skip still returns true, because it moves to the end. Only at the end
    // does it return false, and it stays there.
    EXPECT_TRUE(store.skip());   // last record -> end
    EXPECT_FALSE(store.skip());  // end stays end
    EXPECT_FALSE(store.skip());
    // At the end each field reads as its kind's empty value. For a date-time that is 1899-12-30
    // 00:00:00.
    EXPECT_EQ(store.read_field("学号"), Value::number(0));
    EXPECT_EQ(store.read_field("姓名"), Value::text(""));
    EXPECT_EQ(store.read_field("时间"), Value::datetime(make_datetime(1899, 12, 30)));
    EXPECT_FALSE(store.modify_record({Value::number(1)}));
    // go_first leaves the end and returns to the first record.
    store.go_first();
    EXPECT_EQ(store.read_number("课时"), 10);
}

TEST_P(RecordStoreTest, FieldNamesIgnoreLetterCase) {
    // "Name" and "NAME2" differ beyond case, so a lookup of "name" must not take the other field.
    const FieldDef fields[] = {{"Name", Kind::Text}, {"NAME2", Kind::Int32}};
    ASSERT_TRUE(create_file("mixed.edb", fields));
    ASSERT_TRUE(store.open_file("mixed"));
    ASSERT_TRUE(store.add_record({Value::text("x"), Value::integer(3)}));
    EXPECT_EQ(store.read_text("name"), "x");
    EXPECT_EQ(store.read_text("NAME"), "x");
    EXPECT_EQ(store.read_number("name2"), 3);
}

// find_record starts at the current record, not the next one. It calls the predicate on each
// record to the end of the file.
TEST_P(RecordStoreTest, FindRecordSearchesForwardAndRestoresTheCursorWhenNothingMatches) {
    open_students({"r1", "r2", "r3", "r4", "r5"});
    ASSERT_TRUE(store.skip());
    ASSERT_TRUE(store.skip());  // on record 3
    std::vector<std::string> seen;
    EXPECT_FALSE(store.find_record([&] {
        seen.push_back(store.read_text("姓名"));
        return false;
    }));
    // Records r1 and r2, before the cursor, are never examined.
    EXPECT_EQ(seen, (std::vector<std::string>{"r3", "r4", "r5"}));
    // With no match the cursor goes back to where the search began, so r3 and not the end.
    EXPECT_EQ(store.read_text("姓名"), "r3");
    ASSERT_TRUE(store.skip());
    EXPECT_EQ(store.read_text("姓名"), "r4");

    // A match leaves the cursor on it; the same search there finds it again.
    store.go_first();
    const auto is_r4 = [&] { return store.read_text("姓名") == "r4"; };
    ASSERT_TRUE(store.find_record(is_r4));
    EXPECT_EQ(store.read_text("姓名"), "r4");
    // Because the search includes the current record, searching again from a match finds the same
    // record. Callers must skip before looking for the next one.
    ASSERT_TRUE(store.find_record(is_r4));
    EXPECT_EQ(store.read_text("姓名"), "r4");
    ASSERT_TRUE(store.skip());
    // From r5 nothing matches, so the cursor stays on r5 instead of moving to the end.
    EXPECT_FALSE(store.find_record(is_r4));
    EXPECT_EQ(store.read_text("姓名"), "r5");

    // At the end nothing is examined.
    ASSERT_TRUE(store.skip());
    int calls = 0;
    // At the end the predicate is never called, and the cursor stays at the end.
    EXPECT_FALSE(store.find_record([&] { return ++calls > 0; }));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(store.skip());
}

// The callers' loop: run find_record once for each record, then skip, whether or not it matched.
TEST_P(RecordStoreTest, TheRepeatedSearchPatternVisitsEveryMatchOnce) {
    open_students({"张三", "李四", "张三丰", "王五", "张三"});
    std::vector<int> hits;
    store.go_first();
    const int64_t n = store.record_count();
    // Traced: from 10001 the first search matches there, and the skip moves to 10002. The next
    // search runs on to 张三丰 (10003), the skip moves to 10004, and the next search finds 10005. The
    // remaining turns start at the end, where find_record returns false without reading.
    for (int64_t i = 0; i < n; ++i) {
        if (store.find_record([&] { return store.read_text("姓名").starts_with("张三"); }))
            hits.push_back(static_cast<int>(store.read_number("学号")));
        store.skip();
    }
    EXPECT_EQ(hits, (std::vector<int>{10001, 10003, 10005}));
}

// Fetching fewer fields is only a hint: every read, inside the hint or not, in a plain
// scan, a filtered search or a record-by-record search, gives what it gives without it.
TEST_P(RecordStoreTest, FetchingOnlySomeFieldsChangesNoRead) {
    // The booleans come out true, false, true, false, true, so both 乙 records display 假.
    open_students({"甲", "乙", "丙", "乙", "丁"});
    // Every read of these walks, as (学号, 姓名, 性别) texts; `hint` runs after go_first.
    const auto walk = [&](const std::function<void()>& hint) {
        std::vector<std::string> seen;
        store.go_first();
        // The hint is given right after each rewind, before any read.
        hint();
        // A plain scan that leaves the hint on its second record.
        for (int i = 0; i < 5; ++i) {
            seen.push_back(store.read_display("姓名"));
            // Reads outside a 姓名-only hint in the middle of the scan.
            if (i == 1) seen.push_back(store.read_display("学号") + store.read_display("性别"));
            store.skip();
        }
        // After five skips the cursor is at the end, where the name is empty and the number
        // displays as "0", giving "end:0".
        seen.push_back("end:" + store.read_display("姓名") + store.read_display("学号"));
        // A filtered search and a record-by-record search, each reading outside the hint.
        store.go_first();
        hint();
        const Filter named_乙 = {Condition::text_equals("姓名", "乙")};
        // find_next, unlike find_record, takes a Filter. It stops on the two 乙 records, 10002 and
        // 10004, and each is skipped past before the next call.
        while (store.find_next(named_乙)) {
            seen.push_back(store.read_display("学号"));
            seen.push_back(store.read_display("性别"));
            store.skip();
        }
        store.go_first();
        hint();
        // The record-by-record search with its skip finds 丙, 乙 and 丁, the records after 10002.
        while (store.find_record([&] { return store.read_number("学号") > 10002; })) {
            seen.push_back(store.read_text("姓名"));
            store.skip();
        }
        return seen;
    };
    // The baseline makes no fetch_only call at all. That is why the empty list in `hints` is a
    // case of its own.
    const std::vector<std::string> plain = walk([] {});
    EXPECT_EQ(plain, (std::vector<std::string>{"甲", "乙", "10002假", "丙", "乙", "丁", "end:0", "10002", "假",
                                               "10004", "假", "丙", "乙", "丁"}));

    // The hints cover one field, another field, all three in another order, only unknown names,
    // and an empty list. Each must give exactly the baseline.
    const std::vector<std::function<void()>> hints = {
        [&] { store.fetch_only({"姓名"}); },
        [&] { store.fetch_only({"学号"}); },
        [&] { store.fetch_only({"性别", "学号", "姓名"}); },
        [&] { store.fetch_only({"备注", "no such field"}); },
        [&] { store.fetch_only({}); },
    };
    for (size_t i = 0; i < hints.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(walk(hints[i]), plain);
    }

    // A change under a hint reads back, and the hint ends with the file.
    store.go_first();
    // The hint names 学号 only; the modify and the read below touch 姓名, which lies outside it.
    store.fetch_only({"学号"});
    ASSERT_TRUE(store.modify_field("姓名", Value::text("戊")));
    EXPECT_EQ(store.read_text("姓名"), "戊");
    // Closing ends the hint. fetch_only with no current file is ignored, so the reopened file
    // reads every field again.
    store.close_file();
    store.fetch_only({"姓名"});  // no current file: nothing happens
    ASSERT_TRUE(store.open_file("学生"));
    EXPECT_EQ(store.read_text("姓名"), "戊");
    EXPECT_EQ(store.read_number("学号"), 10001);
}

// A search whose numbers are partly decided record by record (a number's display
// text) still sees them when the reads ask for other fields only.
TEST_P(RecordStoreTest, AHintLeavesOutNoFieldASearchIsDecidedOn) {
    ASSERT_TRUE(create_file("充值.edb", kRechargeLayout));
    ASSERT_TRUE(store.open_file("充值"));
    const std::pair<double, const char*> recharges[] = {
        {12.5, "甲"}, {3, "乙"}, {125, "丙"}, {1.12e13, "丁"}, {7.12, "戊"}, {4, "己12"}};
    // Two values for a layout of seven fields; the rest take their empty values.
    for (const auto& [number, name] : recharges)
        ASSERT_TRUE(store.add_record({Value::number(number), Value::text(name)}));
    // A record passes when the display text of its 学号 contains "12" or its 姓名 does. Only 乙 (3)
    // passes neither: 己12 passes by its name alone, and the others by the number's display text.
    const Filter filter{Condition::any_of(
        {Condition::shown_contains("学号", "12"), Condition::text_contains("姓名", "12")})};
    for (const bool hinted : {true, false}) {
        SCOPED_TRACE(hinted);
        store.go_first();
        // Only 姓名 is hinted, yet the 学号 condition must still see every record's number.
        if (hinted) store.fetch_only({"姓名"});
        std::vector<std::string> names;
        while (store.find_next(filter)) {
            names.push_back(store.read_text("姓名"));
            store.skip();
        }
        EXPECT_EQ(names, (std::vector<std::string>{"甲", "丙", "丁", "戊", "己12"}));
    }
}

TEST_P(RecordStoreTest, APredicateThatClosesTheFileEndsTheSearch) {
    open_students({"甲", "乙"});
    // The predicate closes the file on its first call. find_record must then report no match and
    // leave no current file.
    EXPECT_FALSE(store.find_record([&] {
        store.close_file();
        return false;
    }));
    EXPECT_FALSE(store.has_current_file());
}

// add_record checks every value against its field before writing anything. One wrong value, even
// the last, refuses the whole record.
TEST_P(RecordStoreTest, AddTestsEveryValueBeforeWritingAndConvertsNumbers) {
    ASSERT_TRUE(create_file("充值.edb", kRechargeLayout));
    ASSERT_TRUE(store.open_file("充值"));
    const DateTime t = make_datetime(2024, 3, 1, 8, 30, 5);
    struct Case {
        const char* what;
        std::vector<Value> values;
    };
    const Case refused[] = {
        {"a text for a number", {Value::text("10001"), Value::text("甲")}},
        {"a number for a text", {Value::number(10001), Value::number(1)}},
        {"a boolean for a text", {Value::number(10001), Value::text("甲"), Value::boolean(true)}},
        {"a text for a date-time", {Value::number(1), Value::text("甲"), Value::text("男"), Value::text("2024-03-01")}},
        {"the last value wrong",
         {Value::number(1), Value::text("甲"), Value::text("男"), Value::datetime(t), Value::text("数学"),
          Value::number(1), Value::boolean(false)}},
    };
    for (const Case& c : refused) EXPECT_FALSE(store.add_record(c.values)) << c.what;
    // The refusals left nothing behind, neither in the store's count nor in the table.
    EXPECT_EQ(store.record_count(), 0);
    EXPECT_EQ(raw("充值.edb", "SELECT count(*) FROM records"), std::vector<std::string>{"0"});

    // Six values for seven fields, an int for a number field, and extra values ignored.
    ASSERT_TRUE(store.add_record({Value::integer(10001), Value::text("甲"), Value::text("男"),
                                  Value::datetime(t), Value::text("数学"), Value::float32(2.5f)}));
    EXPECT_EQ(store.read_field("学号"), Value::number(10001));
    EXPECT_EQ(store.read_field("课时"), Value::number(2.5));
    EXPECT_EQ(store.read_field("已用"), Value::number(0));
    EXPECT_EQ(store.read_field("时间"), Value::datetime(t));
    // Nine values: the two beyond the seventh field are ignored without being checked, even though
    // one is a boolean.
    ASSERT_TRUE(store.add_record({Value::number(10002), Value::text("乙"), Value::text("女"),
                                  Value::datetime(t), Value::text("英语"), Value::number(1),
                                  Value::number(0), Value::text("ignored"), Value::boolean(true)}));
    EXPECT_EQ(store.read_text("姓名"), "乙");  // the cursor is on the new record
    EXPECT_EQ(store.record_count(), 2);
    if (on_server()) {
        // The server query needs ORDER BY id, because PostgreSQL returns rows in no set order
        // without one. On the server 学号 is double precision; on SQLite it is real, displayed with
        // ".0".
        EXPECT_EQ(raw("充值.edb", "SELECT pg_typeof(\"学号\") || ' ' || \"学号\" || ' ' || \"时间\" FROM records ORDER BY id"),
                  (std::vector<std::string>{"double precision 10001 2024-03-01 08:30:05",
                                            "double precision 10002 2024-03-01 08:30:05"}));
    } else {
        EXPECT_EQ(raw("充值.edb", "SELECT typeof(\"学号\") || ' ' || \"学号\" || ' ' || \"时间\" FROM records"),
                  (std::vector<std::string>{"real 10001.0 2024-03-01 08:30:05",
                                            "real 10002.0 2024-03-01 08:30:05"}));
    }
}

TEST_P(RecordStoreTest, WholeFieldsTruncateAndClampNumbers) {
    const FieldDef fields[] = {{"i8", Kind::Int8}, {"i32", Kind::Int32}, {"i64", Kind::Int64},
                               {"f", Kind::Float32}};
    ASSERT_TRUE(create_file("w.edb", fields));
    ASSERT_TRUE(store.open_file("w"));
    ASSERT_TRUE(store.add_record({Value::number(-2.9), Value::number(1e12), Value::number(2.9),
                                  Value::number(0.1)}));
    EXPECT_EQ(store.read_field("i8"), Value::whole(Kind::Int8, -2));
    EXPECT_EQ(store.read_field("i32"), Value::whole(Kind::Int32, INT32_MAX));
    EXPECT_EQ(store.read_field("i64"), Value::whole(Kind::Int64, 2));
    EXPECT_EQ(store.read_field("f"), Value::float32(0.1f));
}

TEST_P(RecordStoreTest, StudentNumbersOfAnyNumericWidthReadAsNumbers) {
    // A fresh file and a fresh local store for each kind. The close and reopen make the reads come
    // from the file, not from the add.
    for (const Kind width : {Kind::Int64, Kind::Float32, Kind::Int16, Kind::Number}) {
        SCOPED_TRACE(std::string(kind_name(width)));
        const FieldDef fields[] = {{"学号", width}, {"姓名", Kind::Text}};
        const std::string name = "学生" + std::string(kind_name(width));
        ASSERT_TRUE(create_file(name + ".edb", fields));
        RecordStore s;
        ASSERT_TRUE(s.open_file(name));
        ASSERT_TRUE(s.add_record({Value::integer(10001), Value::text("甲")}));
        s.close_file();
        ASSERT_TRUE(s.open_file(name));
        // The field keeps its declared kind, yet every kind reads as the number 10001 and displays
        // "10001".
        EXPECT_EQ(s.read_field("学号").kind(), width);
        EXPECT_EQ(s.read_number("学号"), 10001.0);
        EXPECT_EQ(s.read_display("学号"), "10001");
    }
}

TEST_P(RecordStoreTest, ModifyOverwritesOnlyTheGivenFieldsAndTestsThemAllFirst) {
    open_students({"甲", "乙", "丙"});
    ASSERT_TRUE(store.skip());
    // A nullopt leaves its field alone. The text given for the boolean 性别 refuses the whole
    // change, including the valid 姓名, and nothing is written.
    EXPECT_FALSE(store.modify_record({std::nullopt, Value::text("改"), Value::text("not a boolean")}));
    EXPECT_EQ(store.read_text("姓名"), "乙");

    ASSERT_TRUE(store.modify_record({std::nullopt, Value::text("改"), std::nullopt, Value::text("一中")}));
    EXPECT_EQ(store.read_text("姓名"), "改");  // the cursor stays
    EXPECT_EQ(store.read_number("学号"), 10002);
    // 性别 keeps its old false, because the second student was added with an odd index.
    EXPECT_FALSE(store.read_bool("性别"));
    EXPECT_EQ(store.read_text("学校"), "一中");
    // A number for the int32 field is converted; values beyond the fields are ignored.
    ASSERT_TRUE(store.modify_record({Value::number(20002.7), std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, Value::text("extra")}));
    EXPECT_EQ(store.read_field("学号"), Value::integer(20002));
    EXPECT_EQ(all_names(), (std::vector<std::string>{"甲", "改", "丙"}));
}

TEST_P(RecordStoreTest, PurgeRemovesMarkedRecordsKeepsOrderAndGoesToTheFirst) {
    open_students({"r1", "r2", "r3"});
    ASSERT_TRUE(store.skip());
    // Only marks the record: it stays readable, counted and found by a search, and the cursor does
    // not move.
    ASSERT_TRUE(store.delete_record());
    EXPECT_EQ(store.read_text("姓名"), "r2");  // marked, still there, cursor stays
    EXPECT_EQ(store.record_count(), 3);
    EXPECT_TRUE(store.find_record([&] { return store.read_text("姓名") == "r2"; }));
    ASSERT_TRUE(store.skip());
    // Removes the marked records, keeps the order of the rest, and puts the cursor on the first
    // record (r1), wherever it stood before.
    ASSERT_TRUE(store.purge_deleted());
    EXPECT_EQ(store.record_count(), 2);
    EXPECT_EQ(store.read_text("姓名"), "r1");
    ASSERT_TRUE(store.skip());
    EXPECT_EQ(store.read_text("姓名"), "r3");

    // Several marks at once; an append after the purge still goes last.
    ASSERT_TRUE(store.add_record({Value::integer(4), Value::text("r4")}));
    ASSERT_TRUE(store.add_record({Value::integer(5), Value::text("r5")}));
    store.go_first();  // r1 r3 r4 r5
    // From r1 r3 r4 r5 this marks r1, then after two skips r4. The purge leaves r3 r5 with the
    // cursor on r3, and r6 is appended after r5.
    ASSERT_TRUE(store.delete_record());
    ASSERT_TRUE(store.skip());
    ASSERT_TRUE(store.skip());
    ASSERT_TRUE(store.delete_record());
    ASSERT_TRUE(store.purge_deleted());
    EXPECT_EQ(store.read_text("姓名"), "r3");
    ASSERT_TRUE(store.add_record({Value::integer(6), Value::text("r6")}));
    EXPECT_EQ(all_names(), (std::vector<std::string>{"r3", "r5", "r6"}));
    EXPECT_EQ(store.record_count(), 3);
}

TEST_P(RecordStoreTest, ClearEmptiesTheFileAndTheNextAddIsTheFirstRecord) {
    open_students({"r1", "r2", "r3"});
    ASSERT_TRUE(store.skip());
    // Clearing leaves the cursor at the end, so skip fails and reads give empty values.
    ASSERT_TRUE(store.clear_records());
    EXPECT_EQ(store.record_count(), 0);
    EXPECT_FALSE(store.skip());
    EXPECT_EQ(store.read_text("姓名"), "");
    ASSERT_TRUE(store.add_record({Value::integer(1), Value::text("new")}));
    EXPECT_EQ(store.record_count(), 1);
    EXPECT_EQ(all_names(), std::vector<std::string>{"new"});
    // Ids start again at 1 after a clear.
    EXPECT_EQ(raw("学生.edb", "SELECT id FROM records"), std::vector<std::string>{"1"});
}

TEST_P(RecordStoreTest, EveryChangeIsInTheFileWhenTheOperationReturns) {
    open_students({"甲", "乙"});
    // raw gets a second form of the query. Its ::int cast is PostgreSQL syntax, for the server's
    // boolean deleted column.
    const auto names_on_disk = [this] {
        return raw("学生.edb", "SELECT \"姓名\" || ':' || deleted FROM records ORDER BY id",
                   "SELECT \"姓名\" || ':' || deleted::int FROM records ORDER BY id");
    };
    ASSERT_TRUE(store.add_record({Value::integer(3), Value::text("丙")}));
    EXPECT_EQ(names_on_disk(), (std::vector<std::string>{"甲:0", "乙:0", "丙:0"}));
    // The cursor is still on the record just added, so 丙 becomes 丁.
    ASSERT_TRUE(store.modify_record({std::nullopt, Value::text("丁")}));
    EXPECT_EQ(names_on_disk(), (std::vector<std::string>{"甲:0", "乙:0", "丁:0"}));
    // Deletion sets the deleted flag in the table; the row stays until the purge.
    ASSERT_TRUE(store.delete_record());
    EXPECT_EQ(names_on_disk(), (std::vector<std::string>{"甲:0", "乙:0", "丁:1"}));
    ASSERT_TRUE(store.purge_deleted());
    EXPECT_EQ(names_on_disk(), (std::vector<std::string>{"甲:0", "乙:0"}));
    // No journal or other file is left beside the record file.
    EXPECT_EQ(folder_listing(), std::vector<std::string>{on_server() ? std::string(kConnectionFileName) : "学生.edb"});
}

// Writes are clamped into 0100-01-01 00:00:00 .. 9999-12-31 23:59:59. Reads are also capped at
// 9999-12-31 00:00:00. So 9999-12-31 12:00 is stored as written but reads as midnight, and year
// 12000 is stored as 23:59:59 but reads as 9999-12-31.
TEST_P(RecordStoreTest, DateTimesAreStoredWithinTheirRangeAndReadClamped) {
    const FieldDef fields[] = {{"t", Kind::DateTime}};
    ASSERT_TRUE(create_file("t.edb", fields));
    ASSERT_TRUE(store.open_file("t"));
    struct Case {
        DateTime written;
        const char* stored;
        DateTime read;
    };
    const Case cases[] = {
        {make_datetime(2020, 2, 29, 23, 59, 59), "2020-02-29 23:59:59", make_datetime(2020, 2, 29, 23, 59, 59)},
        {make_datetime(1899, 12, 30), "1899-12-30 00:00:00", make_datetime(1899, 12, 30)},
        {make_datetime(50, 6, 1, 12), "0100-01-01 00:00:00", make_datetime(100, 1, 1)},
        {make_datetime(100, 1, 1, 0, 0, 1), "0100-01-01 00:00:01", make_datetime(100, 1, 1, 0, 0, 1)},
        {make_datetime(9999, 12, 31, 12), "9999-12-31 12:00:00", make_datetime(9999, 12, 31)},
        {make_datetime(12000, 1, 1), "9999-12-31 23:59:59", make_datetime(9999, 12, 31)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(store.add_record({Value::datetime(c.written)}));
        EXPECT_EQ(store.read_datetime("t"), c.read) << c.stored;
        // Reads the last stored row by the highest id, the one just added.
        EXPECT_EQ(raw("t.edb", "SELECT t FROM records ORDER BY id DESC LIMIT 1"),
                  std::vector<std::string>{c.stored});
    }
}

TEST_P(RecordStoreTest, TextsKeepEveryByte) {
    // An empty name, inner and outer spaces, both quote characters, a tab and a newline must all
    // come back unchanged.
    open_students({"张三", "", " 李 四 ", "O'Brien \"Bob\"", "表\t格\n"});
    EXPECT_EQ(all_names(), (std::vector<std::string>{"张三", "", " 李 四 ", "O'Brien \"Bob\"", "表\t格\n"}));
}

// Each TEST_P runs twice, on SQLite and on PostgreSQL, with backend_name naming the two instances.
INSTANTIATE_TEST_SUITE_P(Backends, RecordStoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         testing_support::backend_name);

}  // namespace
}  // namespace qinghe
