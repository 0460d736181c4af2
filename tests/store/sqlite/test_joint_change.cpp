// JointChange: two record files opened as open_file opens them, changed together,
// committed once.
#include "record_test_support.h"
#include "store/sqlite/joint_change.h"
#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"
#include "store/record_store.h"
#include "store/core/records.h"

namespace qinghe {
namespace {

using testing_support::raw_query;
using File = JointChange::File;

// Each test starts with an empty check-in file and a recharge file of five records, all with 已用 2:
// records 1 to 4 are 英语 with 学号 7, 8, 7.00000001 and 7.001, and record 5 is 学号 7 for 数学.
class JointChangeTest : public testing_support::RecordFolderTest {
protected:
    // The working folder is entered in the base constructor, so the relative names here are
    // created inside this test's own folder.
    void SetUp() override {
        ASSERT_TRUE(create_record_file("打卡.edb", kCheckInLayout));
        ASSERT_TRUE(create_record_file("充值.edb", kRechargeLayout));
        RecordStore store;
        ASSERT_TRUE(store.open_file("充值.edb"));
        // The numbers just above and below 7 let SelectFindsWhatFindNextFinds show which values a
        // number_equals condition on 7 still matches.
        for (double number : {7.0, 8.0, 7.00000001, 7.001})
            ASSERT_TRUE(store.add_record(
                RechargeRecord{number, "学生", "男", make_datetime(2024, 1, 1), "英语", 10, 2}.values()));
        ASSERT_TRUE(store.add_record(RechargeRecord{7, "学生", "男", make_datetime(2024, 1, 1), "数学", 10, 2}.values()));
        store.close_file();
    }
    // check_ins and used read the files behind the store with plain SQLite, in id order; REAL
    // values come back as SQLite prints them, e.g. 7 as "7.0".
    std::vector<std::string> check_ins() { return raw_query("打卡.edb", "SELECT \"学号\" FROM records ORDER BY id"); }
    std::vector<std::string> used() { return raw_query("充值.edb", "SELECT \"已用\" FROM records ORDER BY id"); }
    // The check-in that tests append to the first file, for 学号 7 and 英语.
    const CheckInRecord record{7, "学生", "男", "英语", make_datetime(2024, 3, 1, 9)};
};

// Every case begins on a fresh JointChange, and the result names the path that failed: a folder or
// a file that is not a record file counts as missing, as does the empty name; naming 打卡 twice,
// once with and once without .edb, fails on the second path.
TEST_F(JointChangeTest, BeginTellsWhichFileDoesNotOpen) {
    ASSERT_TRUE(create_record_file("学生.edb", kStudentLayout));
    testing_support::write_bytes("文本.edb", "not a record file");
    std::filesystem::create_directory("文件夹.edb");
    struct Case {
        const char* first;
        const char* second;
        JointChange::Begin expected;
    };
    const Case cases[] = {
        {"打卡", "充值.edb", JointChange::Begin::Begun},
        {"没有.edb", "充值.edb", JointChange::Begin::FirstMissing},
        {"文件夹.edb", "充值.edb", JointChange::Begin::FirstMissing},
        {"打卡.edb", "没有.edb", JointChange::Begin::SecondMissing},
        {"打卡.edb", "文本.edb", JointChange::Begin::SecondMissing},
        {"打卡.edb", "打卡", JointChange::Begin::SecondMissing},  // the same file twice
        {"", "充值.edb", JointChange::Begin::FirstMissing},
    };
    for (const Case& c : cases) {
        JointChange change;
        EXPECT_EQ(change.begin(c.first, c.second), c.expected) << c.first << " + " << c.second;
    }
    // No case, not even the one that began and was then dropped, leaves a check-in behind.
    EXPECT_EQ(check_ins(), std::vector<std::string>{});
}

TEST_F(JointChangeTest, ChangesLandTogetherOnlyWhenCommitted) {
    // The same writes run twice, first on a change destroyed without commit, then on one that
    // commits, so the final state must show exactly one set of them.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "dropped");
        JointChange change;
        ASSERT_EQ(change.begin("打卡.edb", "充值.edb"), JointChange::Begin::Begun);
        ASSERT_TRUE(change.append(File::First, record.values()));
        // Record 2 is the one with 学号 8; the expectation below shows only its 已用 becoming 3.0.
        ASSERT_TRUE(change.modify_field(File::Second, 2, "已用", Value::number(3)));
        // Reads through the change see its own writes.
        EXPECT_EQ(change.select(File::First, {}, {"学号"}).size(), 1u);
        if (commit) EXPECT_TRUE(change.commit());
    }
    EXPECT_EQ(check_ins(), std::vector<std::string>{"7.0"});
    // Only the committed round's writes are present: one check-in and one changed 已用, with the
    // dropped round leaving nothing.
    EXPECT_EQ(used(), (std::vector<std::string>{"2.0", "3.0", "2.0", "2.0", "2.0"}));
    // Nothing is left beside the files, and both still open as record files.
    EXPECT_EQ(folder_listing(), (std::vector<std::string>{"充值.edb", "打卡.edb"}));
    RecordStore store;
    EXPECT_TRUE(store.open_file("打卡.edb"));
    EXPECT_TRUE(store.open_file("充值.edb"));
}

TEST_F(JointChangeTest, SelectFindsWhatFindNextFinds) {
    JointChange change;
    ASSERT_EQ(change.begin("打卡.edb", "充值.edb"), JointChange::Begin::Begun);
    const auto rows = change.select(
        File::Second, {Condition::number_equals("学号", 7), Condition::text_equals("学科", "英语")}, {"已用", "学号"});
    // Of the five records, ids 1 (7.0) and 3 (7.00000001) match 学号 7 and 英语; id 2 (8) and id 4
    // (7.001) fail on the number, and id 5 fails on 学科.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[1].id, 3);
    // Values come in the order the columns were asked for, 已用 then 学号, and 学号 keeps its stored
    // value 7.00000001 rather than the 7 it was matched against.
    EXPECT_EQ(rows[1].values, (std::vector<Value>{Value::number(2), Value::number(7.00000001)}));
}

TEST_F(JointChangeTest, WritesFollowTheStoresKindRules) {
    JointChange change;
    ASSERT_EQ(change.begin("打卡.edb", "充值.edb"), JointChange::Begin::Begun);
    // A text for the numeric 学号: refused as a whole.
    EXPECT_FALSE(change.append(File::First, {Value::text("七"), Value::text("学生")}));
    EXPECT_FALSE(change.modify_field(File::Second, 1, "已用", Value::text("3")));
    EXPECT_FALSE(change.modify_field(File::Second, 99, "已用", Value::number(3)));  // no such record
    EXPECT_FALSE(change.modify_field(File::Second, 1, "没有", Value::number(3)));   // no such field
    // An integer for a number field is converted; left-out fields are empty.
    EXPECT_TRUE(change.modify_field(File::Second, 1, "已用", Value::integer(4)));
    // Only 学号 is given; the line below shows 姓名 stored as empty text and the unset 打卡 as the text
    // SQLite returns for an empty DateTime.
    EXPECT_TRUE(change.append(File::First, {Value::integer(9)}));
    ASSERT_TRUE(change.commit());
    EXPECT_EQ(used().front(), "4.0");
    EXPECT_EQ(raw_query("打卡.edb", "SELECT \"学号\" || '|' || \"姓名\" || '|' || \"打卡\" FROM records"),
              std::vector<std::string>{"9.0||1899-12-30 00:00:00"});
}

// After 3000 more records the file is well over 40 pages, so the bytes overwritten below span the
// table's pages while the first and last ten pages stay as they were.
TEST_F(JointChangeTest, AFailedReadSpoilsTheChange) {
    {
        RecordStore store;
        ASSERT_TRUE(store.open_file("充值.edb"));
        for (int n = 0; n < 3000; ++n)
            ASSERT_TRUE(store.add_record(
                RechargeRecord{double(n), "学生学生学生", "男", make_datetime(2024, 1, 1), "英语", 10, 2}.values()));
    }
    // Garbage over the middle of the file: pages of the table among them.
    std::string bytes = testing_support::file_bytes("充值.edb");
    ASSERT_GT(bytes.size(), 40u * 4096);
    // Every byte from page 11 up to ten pages before the end becomes 0xA5.
    for (size_t i = 10 * 4096; i < bytes.size() - 10 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
    testing_support::write_bytes("充值.edb", bytes);

    JointChange change;
    const JointChange::Begin begun = change.begin("打卡.edb", "充值.edb");
    // A damaged file may already be refused at the open.
    if (begun == JointChange::Begin::SecondMissing) return;
    ASSERT_EQ(begun, JointChange::Begin::Begun);
    // Results are ignored on purpose: the test only asks that commit refuses once a read through
    // the change has failed, and that the append never lands.
    change.select(File::Second, {}, {"已用"});
    change.append(File::First, record.values());  // may fail too, once SQLite has seen the damage
    EXPECT_FALSE(change.commit()) << "a change resting on a failed read was committed";
    EXPECT_EQ(check_ins(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qinghe
