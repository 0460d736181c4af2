// The sample schools and the two ways of writing them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <set>

#include "sample_data/data_folder_setup.h"
#include "sample_data/sample_names.h"
#include "sample_data/school_plans.h"
#include "sample_data/school_writer.h"
#include "school_tally.h"
#include "store/core/layouts.h"
#include "store/core/text_forms.h"

namespace qinghe::sample {
namespace {

using testing::TempFolder;

// The rules every planned school keeps; `what` names the school in failures.
void expect_consistent_plan(const School& school, DateTime now) {
    // Student numbers run without gaps from 10001, in list order.
    for (size_t i = 0; i < school.students.size(); ++i)
        EXPECT_EQ(school.students[i].number, static_cast<int32_t>(10001 + i));
    for (size_t i = 1; i < school.recharges.size(); ++i)
        ASSERT_LE(school.recharges[i - 1].time, school.recharges[i].time) << "recharges in time order";
    for (size_t i = 1; i < school.check_ins.size(); ++i)
        ASSERT_LE(school.check_ins[i - 1].time, school.check_ins[i].time) << "check-ins in time order";
    // Check-ins fall between now and 11 × 366 days before it, a little over eleven years.
    if (!school.check_ins.empty()) {
        EXPECT_LE(school.check_ins.back().time, now);
        EXPECT_GE(school.check_ins.front().time, DateTime{now.seconds - 11 * 366 * 86400LL});
    }

    // State for each (student, subject) pair: hours used and check-ins seen have to be equal at
    // the end.
    struct PairState {
        int used = 0, check_ins = 0;
        bool open_recharge_seen = false;  // a recharge with hours left
        DateTime first_recharge = datetime_max();
    };
    std::map<std::pair<int, int>, PairState> pairs;
    for (const Recharge& r : school.recharges) {
        ASSERT_GE(r.used, 0);
        ASSERT_LE(r.used, r.hours);
        // Keyed by student and subject, so each pair's recharges are checked in file order.
        PairState& p = pairs[{r.student, r.subject}];
        // Hours are charged in file order: nothing is used from a recharge while an
        // earlier one of the same student and subject still has hours left.
        if (p.open_recharge_seen) ASSERT_EQ(r.used, 0);
        // Only the latest recharge decides. If it still has hours left, every later recharge of
        // the pair must be unused.
        p.open_recharge_seen = r.used < r.hours;
        p.used += r.used;
        p.first_recharge = std::min(p.first_recharge, r.time);
    }
    for (const CheckIn& c : school.check_ins) {
        auto p = pairs.find({c.student, c.subject});
        // Every check-in needs a recharge of its own pair, dated no later than the check-in.
        ASSERT_NE(p, pairs.end()) << "a check-in without a recharge";
        ++p->second.check_ins;
        ASSERT_LE(p->second.first_recharge, c.time) << "a check-in before the first recharge";
    }
    // Each hour used matches one check-in. For example, a pair with two check-ins must have used
    // hours summing to 2 across its recharges.
    for (const auto& [key, p] : pairs) ASSERT_EQ(p.used, p.check_ins) << key.first << " " << key.second;
}

TEST(LargeSchool, ExactCountsAndEveryCheckInCharged) {
    const DateTime now = make_datetime(2024, 6, 15, 10, 30, 0);
    const LargeSchoolSize sizes[] = {
        {},                        // the benchmarks' ten years
        {200, 10, 2000, 20000},    //
        {30, 3, 10, 400},          // fewer recharges than enrolments, hours too few for the check-ins
        {50, 5, 300, 0},           // nobody came yet
    };
    for (const LargeSchoolSize& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.students << " students, " << size.check_ins << " check-ins");
        // Whatever the size, the plan must hit each requested count exactly.
        const School school = plan_large_school(now, size);
        EXPECT_EQ(school.students.size(), static_cast<size_t>(size.students));
        EXPECT_EQ(school.subjects.size(), static_cast<size_t>(size.subjects));
        EXPECT_EQ(school.recharges.size(), static_cast<size_t>(size.recharges));
        EXPECT_EQ(school.check_ins.size(), static_cast<size_t>(size.check_ins));
        expect_consistent_plan(school, now);
    }
}

TEST(LargeSchool, SubjectNamesAreDistinct) {
    // Asking for 50 names has to give 50 distinct ones.
    const auto names = subject_names(50);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 50u);
}

TEST(DemoSchool, AWeekEndingNowWithEveryCheckInCharged) {
    // Early in the morning, before any lesson of the day.
    for (const DateTime now : {make_datetime(2024, 3, 1, 0, 0, 5), make_datetime(2024, 3, 1, 21, 0, 0)}) {
        const School school = plan_demo_school(now);
        expect_consistent_plan(school, now);
        ASSERT_FALSE(school.check_ins.empty());
        // The last check-in falls on now's day, even when now is just past midnight.
        EXPECT_EQ(date_part(school.check_ins.back().time), date_part(now));
        // The first check-in is no earlier than six days before the start of now's day, a week
        // that includes today.
        EXPECT_GE(school.check_ins.front().time, DateTime{date_part(now).seconds - 6 * 86400});
    }
}

// Each column of each record as its storage class and its text.
std::vector<std::string> dump(const std::filesystem::path& file) {
    // Rows of the schema, the fields table and the records. Each cell is written as its SQLite
    // type code and its text, so two files compare equal only when both types and values match.
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const char* sql : {"SELECT type, name, sql FROM sqlite_schema ORDER BY name", "SELECT * FROM fields",
                            "SELECT * FROM records ORDER BY id"}) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // A NULL cell gives a null pointer and is written as empty text after its type
                // code.
                const auto* text = sqlite3_column_text(st, c);
                row += std::to_string(sqlite3_column_type(st, c)) + ":" +
                       (text ? reinterpret_cast<const char*>(text) : "") + "|";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

TEST(SchoolWriter, BulkWritesExactlyWhatRecordStoreWrites) {
    const School school = plan_demo_school(make_datetime(2024, 3, 1, 21, 0, 0));
    TempFolder by_store, in_bulk;
    std::string error;
    // Both folders start from the same newly created files. One is then filled record by record,
    // the other in bulk.
    ASSERT_TRUE(create_record_files(by_store.path(), error)) << error;
    ASSERT_TRUE(create_record_files(in_bulk.path(), error)) << error;
    ASSERT_TRUE(write_school_with_store(by_store.path(), school, error)) << error;
    ASSERT_TRUE(write_school_in_bulk(in_bulk.path(), school, error)) << error;
    for (const RecordLayout* layout : all_layouts()) {
        const std::string name(layout->file_name);
        const auto stored = dump(by_store / name);
        // Requiring more than three rows keeps two nearly empty files from matching trivially.
        EXPECT_GT(stored.size(), 3u) << name;
        EXPECT_EQ(dump(in_bulk / name), stored) << name;
    }
}

TEST(SchoolWriter, BulkWrittenSchoolReadsBackConsistent) {
    const School school = plan_large_school(make_datetime(2024, 6, 15, 10, 30, 0), {200, 10, 2000, 20000});
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(create_record_files(folder.path(), error)) << error;
    ASSERT_TRUE(write_school_in_bulk(folder.path(), school, error)) << error;
    // The written files are read back and checked on their own, apart from the plan.
    const testing::Tallies tallies = testing::read_tallies(folder.path());
    testing::expect_consistent(tallies);
    int check_ins = 0;
    for (const auto& [key, t] : tallies) check_ins += t.check_ins;
    // The check-ins summed over all pairs equal the 20000 planned.
    EXPECT_EQ(check_ins, 20000);
}

TEST(DataFolderSetup, FailureHalfwayRemovesWhatItCreated) {
    TempFolder folder;
    // 学生.edb comes third: a folder of that name makes its creation fail.
    std::filesystem::create_directory(folder / "学生.edb");
    std::string error;
    EXPECT_FALSE(create_record_files(folder.path(), error));
    EXPECT_NE(error.find("学生.edb"), std::string::npos) << error;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left.push_back(entry.path().filename().string());
    // Only the blocking folder is left, so the files made before it were deleted.
    EXPECT_EQ(left, std::vector<std::string>{"学生.edb"});
}

}  // namespace
}  // namespace qinghe::sample
