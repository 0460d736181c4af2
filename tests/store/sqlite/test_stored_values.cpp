// Values as another SQLite tool may have stored them: NULLs read as empty values,
// storage classes a field's kind does not allow read as what they are, and the
// caller's kind check on them is fatal with the right code and message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_test_support.h"
#include "store/core/layouts.h"
#include "store/sqlite/record_file.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

using testing_support::raw_sql;

constexpr FieldDef kAllKinds[] = {
    {"b", Kind::Boolean}, {"i8", Kind::Int8},  {"i", Kind::Int32},     {"i64", Kind::Int64},
    {"f", Kind::Float32}, {"n", Kind::Number}, {"t", Kind::Text},      {"d", Kind::DateTime},
};

class StoredValueTest : public testing_support::RecordFolderTest {
protected:
    void SetUp() override {
        RecordFolderTest::SetUp();
        ASSERT_TRUE(create_record_file("v.edb", kAllKinds));
    }
    // Stores one row with the given column set to an SQL literal, then opens the file
    // with the cursor on that row.
    void store_raw(const std::string& column, const std::string& literal) {
        store.close_file();  // a store reading the file holds a read lock on it
        ASSERT_TRUE(raw_sql("v.edb", "DELETE FROM records; INSERT INTO records(\"" + column +
                                         "\") VALUES(" + literal + ")"));
        ASSERT_TRUE(store.open_file("v"));
    }
    RecordStore store;
};

TEST_F(StoredValueTest, NullReadsAsTheEmptyValueOfTheFieldsKind) {
    ASSERT_TRUE(raw_sql("v.edb", "INSERT INTO records(id) VALUES(1)"));
    ASSERT_TRUE(store.open_file("v"));
    for (const FieldDef& f : kAllKinds) EXPECT_EQ(store.read_field(f.name), Value::empty_of(f.kind)) << f.name;
}

TEST_F(StoredValueTest, EachStorageClassReadsAsTheFieldsKindOnlyWhenItFits) {
    struct Case {
        const char* column;
        const char* literal;
        Value expected;
    };
    const Case cases[] = {
        {"b", "1", Value::boolean(true)},
        {"b", "0", Value::boolean(false)},
        {"b", "2", Value::whole(Kind::Int64, 2)},
        {"b", "1.5", Value::number(1.5)},
        {"b", "'真'", Value::text("真")},
        {"i8", "-128", Value::whole(Kind::Int8, -128)},
        {"i8", "300", Value::whole(Kind::Int64, 300)},
        {"i", "50000000000", Value::whole(Kind::Int64, 50000000000)},
        {"i", "'word'", Value::text("word")},
        {"i", "2.5", Value::number(2.5)},
        {"i", "'12'", Value::integer(12)},  // the INTEGER affinity made it a number
        {"i64", "-9223372036854775808", Value::whole(Kind::Int64, INT64_MIN)},
        {"f", "0.5", Value::float32(0.5f)},
        {"f", "0.1", Value::number(0.1)},  // not a float's value
        {"f", "1e300", Value::number(1e300)},
        {"n", "'abc'", Value::text("abc")},
        {"n", "7", Value::number(7)},  // the REAL affinity made it a real
        {"t", "'张三'", Value::text("张三")},
        {"t", "42", Value::text("42")},  // the TEXT affinity made it a text
        {"t", "X'E4B8AD'", Value::text("中")},
        {"d", "'2020-01-02 03:04:05'", Value::datetime(make_datetime(2020, 1, 2, 3, 4, 5))},
        {"d", "'0050-01-01 00:00:00'", Value::datetime(make_datetime(100, 1, 1))},
        {"d", "'9999-12-31 23:59:59'", Value::datetime(make_datetime(9999, 12, 31))},
        {"d", "'2020-02-30 00:00:00'", Value::text("2020-02-30 00:00:00")},
        {"d", "'2020-01-02 24:00:00'", Value::text("2020-01-02 24:00:00")},
        {"d", "'2020-01-02'", Value::text("2020-01-02")},
        {"d", "'2020-01-02T03:04:05'", Value::text("2020-01-02T03:04:05")},
        {"d", "' 2020-01-02 03:04:05'", Value::text(" 2020-01-02 03:04:05")},
        {"d", "'2020年1月2日'", Value::text("2020年1月2日")},
        {"d", "3.5", Value::text("3.5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.literal);
        store_raw(c.column, c.literal);
        EXPECT_EQ(store.read_field(c.column), c.expected);
    }
}

TEST_F(StoredValueTest, WholeNumbersOutsideTheFieldsRangeStillReadAsNumbers) {
    store_raw("i8", "1000");
    EXPECT_EQ(store.read_number("i8"), 1000);
    EXPECT_EQ(store.read_display("i8"), "1000");
}

TEST_F(StoredValueTest, ShowingAValueChecksNothing) {
    ASSERT_TRUE(raw_sql("v.edb",
                        "INSERT INTO records(b, i, f, n, t, d) VALUES(1, 12, 2.5, 0.30000000000000004, "
                        "'x', '2020-01-02 03:00:00');"
                        "INSERT INTO records(b, d) VALUES('a word', 'not a date')"));
    ASSERT_TRUE(store.open_file("v"));
    EXPECT_EQ(store.read_display("b"), "真");
    EXPECT_EQ(store.read_display("i"), "12");
    EXPECT_EQ(store.read_display("f"), "2.5");
    EXPECT_EQ(store.read_display("n"), "0.3");
    EXPECT_EQ(store.read_display("t"), "x");
    EXPECT_EQ(store.read_display("d"), "2020年1月2日3时");
    ASSERT_TRUE(store.skip());
    EXPECT_EQ(store.read_display("b"), "a word");
    EXPECT_EQ(store.read_display("d"), "not a date");
    EXPECT_EQ(store.read_display("i"), "0");
}

using StoredValueDeathTest = StoredValueTest;

TEST_F(StoredValueDeathTest, ABooleanFieldHoldingATextIsFatalWhenReadAsABoolean) {
    store_raw("b", "'a word'");
    // The box names the file and the field after the required lines.
    EXPECT_EXIT(store.read_bool("b"), ::testing::ExitedWithCode(255),
                "运行时出错!\n\n错误代码：5\n\n错误信息：数据或数组类型不匹配\n\n文件：/.*/v\\.edb\n字段：b\n");
}

TEST_F(StoredValueDeathTest, TheOtherFatalErrorsOfReading) {
    store_raw("n", "'abc'");
    EXPECT_EXIT(store.read_number("n"), ::testing::ExitedWithCode(255),
                "错误代码：2\n\n错误信息：未得到所需要的数值型数据");
    EXPECT_EXIT(store.read_bool("n"), ::testing::ExitedWithCode(255), "错误代码：5");
    store_raw("d", "'2020-02-30 00:00:00'");
    EXPECT_EXIT(store.read_datetime("d"), ::testing::ExitedWithCode(255), "数据或数组类型不匹配");
    EXPECT_EXIT(store.read_field("没有"), ::testing::ExitedWithCode(255), "运行时出错!\n\n错误信息：指定字段不存在");
    // The kind check applies at the end too, where the field's empty value is read.
    while (store.skip()) {
    }
    EXPECT_EXIT(store.read_text("b"), ::testing::ExitedWithCode(255), "数据或数组类型不匹配");
    EXPECT_EXIT(store.read_field("没有"), ::testing::ExitedWithCode(255), "指定字段不存在");
    store.close_file();
    EXPECT_EXIT(store.read_field("b"), ::testing::ExitedWithCode(255),
                "运行时出错!\n\n错误信息：未指定当前数据库或者指定数据库未打开");
}

}  // namespace
}  // namespace qinghe
