// Filtered scans (find_next) against the record-by-record test: on generated files
// they must visit exactly the same records, and move the cursor as find_record does;
// on SQLite files and on a PostgreSQL server.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "backend_test_support.h"
#include "record_test_support.h"
#include "store/sqlite/record_file.h"
#include "store/record_store.h"
#include "store/core/text_forms.h"

namespace qinghe {
namespace {

using testing_support::Backend;

// `编号` tells the records apart; the three numbers hold the same student number at
// three widths.
constexpr FieldDef kFields[] = {
    {"编号", Kind::Int64}, {"学号", Kind::Number},  {"姓名", Kind::Text},       {"学科", Kind::Text},
    {"打卡", Kind::DateTime}, {"整学号", Kind::Int32}, {"单学号", Kind::Float32},
};
constexpr std::string_view kIndexed[] = {"学号", "打卡", "学科"};

// The record-by-record test of one condition, written as a window would write it.
bool meets(RecordStore& s, const Condition& c) {
    switch (c.op) {
        case Condition::Op::NumberEquals: return numbers_equal(s.read_number(c.field), c.number);
        case Condition::Op::TextContains: return find_text(s.read_text(c.field), c.text) != -1;
        case Condition::Op::TextEquals: return compare_text(s.read_text(c.field), c.text) == 0;
        case Condition::Op::DateWithin: {
            const DateTime day = date_part(s.read_datetime(c.field));
            return clamp_datetime(c.first_day) <= day && day <= date_part(c.last_day);
        }
        case Condition::Op::ShownContains: return find_text(s.read_display(c.field), c.text) != -1;
        case Condition::Op::AnyOf:
            for (const Condition& a : c.any)
                if (meets(s, a)) return true;
            return false;
    }
    return false;
}

std::function<bool()> predicate_of(RecordStore& s, const Filter& f) {
    return [&s, f] {
        for (const Condition& c : f)
            if (!meets(s, c)) return false;
        return true;
    };
}

std::vector<int64_t> by_records(RecordStore& s, const Filter& f) {
    std::vector<int64_t> ids;
    const auto pred = predicate_of(s, f);
    s.go_first();
    for (int64_t i = 0, n = s.record_count(); i < n; ++i) {
        if (pred()) ids.push_back(static_cast<int64_t>(s.read_number("编号")));
        s.skip();
    }
    return ids;
}

std::vector<int64_t> by_filter(RecordStore& s, const Filter& f) {
    std::vector<int64_t> ids;
    s.go_first();
    while (s.find_next(f)) {
        ids.push_back(static_cast<int64_t>(s.read_number("编号")));
        if (!s.skip()) break;
    }
    return ids;
}

const double kBaseNumbers[] = {10001, 10002, 0, -3.5, 123456.789, 1e10};

// The student numbers of the generated file: each base, values exactly at the 1e-7
// edge as the arithmetic gives it, one step either side of the edge, and further off.
std::vector<double> numbers_near_edges() {
    std::vector<double> out;
    for (double x : kBaseNumbers) {
        for (double d : {0.0, 1e-7, -1e-7, 0.5e-7, 1.01e-7, -1.01e-7, 0.99e-7, 2e-7, 1.0}) {
            const double v = x + d;
            out.push_back(v);
            out.push_back(std::nextafter(v, HUGE_VAL));
            out.push_back(std::nextafter(v, -HUGE_VAL));
        }
    }
    return out;
}

const char* const kNames[] = {"张三", "张三丰", "李四", "", "Tom", "tom", "O'Neil", "王 五", "中文",
                              "形", "文", "ab", "AB", "a", "%", "_x", "张三 "};
const char* const kSubjects[] = {"数学", "英语", "", "语文(一)", "English", "english"};

DateTime random_moment(std::mt19937& rng) {
    // Days around a month end and a leap day, with times at both ends of the day.
    const int day = std::uniform_int_distribution<int>(27, 32)(rng);
    const int pick = std::uniform_int_distribution<int>(0, 3)(rng);
    const int second = pick == 0 ? 0 : pick == 1 ? 86399 : std::uniform_int_distribution<int>(0, 86399)(rng);
    return DateTime{make_datetime(2024, 2, day).seconds + second};
}

// Writes the generated file through RecordStore, one add at a time.
void generate_file(const std::string& path) {
    ASSERT_TRUE(create_record_file(path, kFields, kIndexed));
    RecordStore store;
    ASSERT_TRUE(store.open_file(path));
    std::mt19937 rng(20240229);
    const std::vector<double> numbers = numbers_near_edges();
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    for (int64_t id = 1; id <= 1500; ++id) {
        const double number = numbers[pick(numbers.size())];
        DateTime moment = random_moment(rng);
        if (id == 700) moment = make_datetime(100, 1, 1);
        if (id == 701) moment = make_datetime(9999, 12, 31, 23, 59, 59);
        ASSERT_TRUE(store.add_record({Value::whole(Kind::Int64, id), Value::number(number),
                                      Value::text(kNames[pick(std::size(kNames))]),
                                      Value::text(kSubjects[pick(std::size(kSubjects))]),
                                      Value::datetime(moment), Value::number(std::trunc(number)),
                                      Value::number(number)}));
    }
}

// Copies every record of an SQLite record file into the store's current file.
void copy_records(const std::string& from, RecordStore& to) {
    RecordStore source;
    ASSERT_TRUE(source.open_file(from));
    const int64_t n = source.record_count();
    for (int64_t i = 0; i < n; ++i, source.skip()) {
        std::vector<Value> values;
        for (const FieldDef& f : kFields) values.push_back(source.read_field(f.name));
        ASSERT_TRUE(to.add_record(values));
    }
}

class FilteredScanTest : public testing_support::BackendFolderTest {
protected:
    // The file is generated once for all tests of the suite.
    static void SetUpTestSuite() {
        const qinghe::testing::TempFolder folder(qinghe::testing::TempFolder::Where::Memory);
        generate_file(folder.file("g.edb"));
        generated_ = testing_support::file_bytes(folder.file("g.edb"));
    }
    static void TearDownTestSuite() { generated_.clear(); }

    void SetUp() override {
        BackendFolderTest::SetUp();
        ASSERT_FALSE(generated_.empty());
        if (on_server()) {
            // The same records in a table of the server; the SQLite file beside, in a
            // folder of its own, for the tests that compare the two.
            std::filesystem::create_directory("sqlite");
            testing_support::write_bytes("sqlite/g.edb", generated_);
            ASSERT_TRUE(create_file("g.edb", kFields, kIndexed));
            ASSERT_TRUE(store.open_file("g"));
            copy_records("sqlite/g", store);
            store.go_first();
        } else {
            testing_support::write_bytes("g.edb", generated_);
            ASSERT_TRUE(store.open_file("g"));
        }
    }

    std::vector<Filter> filters() const {
        std::vector<Filter> out;
        for (double x : kBaseNumbers) {
            for (double q : {x, x + 1e-7, x - 1e-7, std::nextafter(x + 1e-7, HUGE_VAL), x + 2e-7}) {
                out.push_back({Condition::number_equals("学号", q)});
                out.push_back({Condition::number_equals("整学号", q)});
                out.push_back({Condition::number_equals("单学号", q)});
            }
        }
        out.push_back({Condition::number_equals("学号", NAN)});
        out.push_back({Condition::number_equals("学号", HUGE_VAL)});
        for (const char* k : {"", "张", "三", "张三", "形", "文", "中文", "tom", "T", " ", "'", "%", "_",
                              "张三丰x", "三 "}) {
            out.push_back({Condition::text_contains("姓名", k)});
        }
        for (const char* t : {"", "张三", "张三 ", "tom", "O'Neil"}) out.push_back({Condition::text_equals("姓名", t)});
        for (const char* t : kSubjects) out.push_back({Condition::text_equals("学科", t)});
        const DateTime d28 = make_datetime(2024, 2, 28), d29 = make_datetime(2024, 2, 29),
                       m1 = make_datetime(2024, 3, 1);
        const std::pair<DateTime, DateTime> ranges[] = {
            {d29, d29},
            {d28, m1},
            {m1, d28},  // reversed: nothing
            {DateTime{d28.seconds + 1}, m1},  // a first day with a time begins the next day
            {d29, DateTime{d29.seconds + 86399}},
            {make_datetime(1, 1, 1), make_datetime(20000, 1, 1)},
            {make_datetime(100, 1, 1), make_datetime(100, 1, 1)},
            {make_datetime(9999, 12, 31), make_datetime(9999, 12, 31, 23)},
            {make_datetime(9999, 12, 31, 1), make_datetime(9999, 12, 31)},
            {make_datetime(1899, 12, 30), make_datetime(1899, 12, 30)},
        };
        for (const auto& [from, to] : ranges) out.push_back({Condition::date_within("打卡", from, to)});
        out.push_back({Condition::number_equals("学号", 10001), Condition::date_within("打卡", d28, d29)});
        out.push_back({Condition::text_contains("姓名", "张"), Condition::text_equals("学科", "数学"),
                       Condition::date_within("打卡", d29, m1)});
        out.push_back({Condition::text_equals("学科", "英语"), Condition::text_equals("学科", "数学")});
        out.push_back({});
        // Display texts of every kind: whole numbers, fractions, the exponent form and
        // date-times, with keywords no number can show.
        for (const char* field : {"学号", "整学号", "单学号", "编号", "打卡", "姓名"}) {
            for (const char* k : {"", "1", "00", "10001", "-3.5", ".", "-", "e+", "7", "789", "2024", "年", "张",
                                  "三 ", "\xE5"}) {
                out.push_back({Condition::shown_contains(field, k)});
            }
        }
        out.push_back({Condition::any_of({Condition::shown_contains("学号", "3"), Condition::text_contains("姓名", "张")})});
        out.push_back({Condition::any_of({Condition::shown_contains("学号", "张"), Condition::text_contains("姓名", "张")})});
        out.push_back({Condition::any_of({Condition::number_equals("学号", 10001), Condition::text_equals("学科", "数学")}),
                       Condition::shown_contains("学号", "1")});
        out.push_back({Condition::any_of({})});
        return out;
    }

    RecordStore store;
    static inline std::string generated_;
};

std::string describe(const Filter& f) {
    std::string s;
    for (const Condition& c : f)
        s += c.field + " op" + std::to_string(static_cast<int>(c.op)) + " " + c.text + " " +
             std::to_string(c.number) + (c.any.empty() ? "" : " any(" + describe(c.any) + ")") + "; ";
    return s;
}

TEST_P(FilteredScanTest, VisitsExactlyTheRecordsTheRecordByRecordTestAccepts) {
    size_t nonempty = 0;
    for (const Filter& f : filters()) {
        SCOPED_TRACE(describe(f));
        const std::vector<int64_t> expected = by_records(store, f);
        EXPECT_EQ(by_filter(store, f), expected);
        nonempty += !expected.empty();
    }
    // The cases are not vacuous: most filters select something.
    EXPECT_GT(nonempty, filters().size() / 2);
}

// Files another tool wrote: absent values, and a date-time from before the range.
TEST_P(FilteredScanTest, AbsentValuesMatchAsTheEmptyValuesTheyReadAs) {
    ASSERT_TRUE(raw_run("g.edb",
                        "INSERT INTO records(\"编号\") VALUES(9001), (9002);"
                        "INSERT INTO records(\"编号\", \"打卡\") VALUES(9003, '0050-06-01 12:00:00')",
                        "INSERT INTO records(id, \"编号\", \"打卡\") VALUES(9001, 9001, NULL), (9002, 9002, NULL), "
                        "(9003, 9003, '0050-06-01 12:00:00')"));
    store.close_file();
    ASSERT_TRUE(store.open_file("g"));
    const Filter cases[] = {
        {Condition::number_equals("学号", 0)},
        {Condition::number_equals("学号", 5e-8)},
        {Condition::number_equals("整学号", 0)},
        {Condition::text_equals("姓名", "")},
        {Condition::text_contains("姓名", "")},
        {Condition::date_within("打卡", make_datetime(1899, 12, 30, 0, 0, 0), make_datetime(1899, 12, 30))},
        {Condition::date_within("打卡", make_datetime(1899, 1, 1), make_datetime(2030, 1, 1))},
        {Condition::date_within("打卡", make_datetime(1899, 12, 30, 0, 0, 1), make_datetime(2030, 1, 1))},
        {Condition::date_within("打卡", make_datetime(1, 1, 1), make_datetime(100, 1, 1))},
        {Condition::date_within("打卡", make_datetime(100, 1, 1, 0, 0, 1), make_datetime(2030, 1, 1))},
    };
    for (const Filter& f : cases) {
        SCOPED_TRACE(describe(f));
        EXPECT_EQ(by_filter(store, f), by_records(store, f));
    }
}

TEST_P(FilteredScanTest, SearchesForwardFromTheCursorAndRestoresItWhenNothingMatches) {
    // Records 1 and 2 are skipped over: a match there must not be found.
    const int64_t third_id = [&] {
        store.go_first();
        store.skip();
        store.skip();
        return static_cast<int64_t>(store.read_number("编号"));
    }();
    store.go_first();
    const std::string first_name = store.read_text("姓名");
    ASSERT_TRUE(store.skip());
    ASSERT_TRUE(store.skip());
    const Filter none = {Condition::text_equals("姓名", "nobody")};
    EXPECT_FALSE(store.find_next(none));
    EXPECT_EQ(store.read_number("编号"), third_id);
    ASSERT_TRUE(store.skip());
    EXPECT_EQ(store.read_number("编号"), third_id + 1);

    const Filter first = {Condition::text_equals("姓名", first_name)};
    store.go_first();
    ASSERT_TRUE(store.find_next(first));
    EXPECT_EQ(store.read_number("编号"), 1);
    ASSERT_TRUE(store.find_next(first));  // the same record again
    EXPECT_EQ(store.read_number("编号"), 1);
    ASSERT_TRUE(store.skip());
    ASSERT_TRUE(store.find_next(first));
    EXPECT_GT(store.read_number("编号"), 1);
    EXPECT_EQ(store.read_text("姓名"), first_name);

    // At the end nothing is found and the cursor stays at the end.
    while (store.skip()) {
    }
    EXPECT_FALSE(store.find_next({}));
    EXPECT_FALSE(store.skip());
}

// The same random walk of cursor moves, searches and changes on two copies of the
// file: one searching with find_next, the other with find_record and the equivalent
// predicate. Every observation must agree.
TEST_P(FilteredScanTest, BehavesLikeFindRecordThroughMovesAndChanges) {
    store.close_file();
    // On the server: the table against the SQLite file it was copied from.
    const std::string other = on_server() ? "sqlite/g" : "h";
    if (!on_server()) std::filesystem::copy_file("g.edb", "h.edb");
    RecordStore a, b;
    ASSERT_TRUE(a.open_file("g"));
    ASSERT_TRUE(b.open_file(other));
    const std::vector<Filter> some = {
        {Condition::text_contains("姓名", "张")},
        {Condition::number_equals("学号", 10001)},
        {Condition::date_within("打卡", make_datetime(2024, 2, 29), make_datetime(2024, 2, 29))},
        {Condition::text_equals("学科", "数学")},
        // Most records: a walk that goes on past the first page while changes come
        // between its pages; the second one is decided partly on this side.
        {Condition::shown_contains("编号", "")},
        {Condition::any_of({Condition::shown_contains("学号", "0"), Condition::text_contains("姓名", "张")})},
    };
    std::mt19937 rng(7);
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const int op = std::uniform_int_distribution<int>(0, 99)(rng);
        if (op < 40) {
            const Filter& f = some[static_cast<size_t>(op) % some.size()];
            ASSERT_EQ(a.find_next(f), b.find_record(predicate_of(b, f)));
        } else if (op < 75) {
            ASSERT_EQ(a.skip(), b.skip());
        } else if (op < 78) {
            a.go_first();
            b.go_first();
        } else if (op < 85) {
            // A change can make a record match or stop matching.
            const std::optional<Value> name = Value::text(op % 2 ? "张飞" : "赵云");
            const std::optional<Value> number = Value::number(op % 3 ? 10001 : 10001.5);
            ASSERT_EQ(a.modify_record({std::nullopt, number, name}), b.modify_record({std::nullopt, number, name}));
        } else if (op < 87) {
            const std::vector<Value> rec = {Value::whole(Kind::Int64, 5000 + step), Value::number(10001),
                                            Value::text("张新"), Value::text("数学"),
                                            Value::datetime(make_datetime(2024, 2, 29, 12))};
            ASSERT_TRUE(a.add_record(rec));
            ASSERT_TRUE(b.add_record(rec));
        } else if (op < 88) {
            ASSERT_EQ(a.delete_record(), b.delete_record());
            ASSERT_TRUE(a.purge_deleted());
            ASSERT_TRUE(b.purge_deleted());
        } else if (op < 91) {
            // Fetching fewer fields changes no read, whatever is read next.
            if (op == 88) a.fetch_only({"姓名"});
            if (op == 89) a.fetch_only({"学号", "打卡"});
            if (op == 90) a.fetch_only({});
        } else {
            ASSERT_EQ(a.read_field("编号"), b.read_field("编号"));
            ASSERT_EQ(a.read_field("姓名"), b.read_field("姓名"));
        }
        ASSERT_EQ(a.read_field("编号"), b.read_field("编号"));
        ASSERT_EQ(a.record_count(), b.record_count());
    }
}

using FilteredScanDeathTest = FilteredScanTest;

TEST_P(FilteredScanDeathTest, AConditionOnAFieldOfAnotherKindIsFatalLikeItsRead) {
    EXPECT_EXIT(store.find_next({Condition::text_contains("学号", "1")}), ::testing::ExitedWithCode(255),
                "错误代码：5\n\n错误信息：数据或数组类型不匹配\n\n文件：/.*\\.edb\n字段：学号\n");
    EXPECT_EXIT(store.find_next({Condition::number_equals("姓名", 1)}), ::testing::ExitedWithCode(255),
                "错误代码：2\n\n错误信息：未得到所需要的数值型数据");
    EXPECT_EXIT(store.find_next({Condition::date_within("学号", {}, {})}), ::testing::ExitedWithCode(255),
                "数据或数组类型不匹配");
    EXPECT_EXIT(store.find_next({Condition::text_equals("没有", "")}), ::testing::ExitedWithCode(255),
                "指定字段不存在");
}

INSTANTIATE_TEST_SUITE_P(Backends, FilteredScanTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         testing_support::backend_name);
INSTANTIATE_TEST_SUITE_P(Backends, FilteredScanDeathTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         testing_support::backend_name);

}  // namespace
}  // namespace qinghe
