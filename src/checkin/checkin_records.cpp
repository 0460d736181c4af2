#include "checkin/checkin_records.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "store/record_store.h"
#include "store/core/text_forms.h"

namespace qinghe {
namespace {

std::string file_name(const RecordLayout& layout) { return std::string(layout.file_name); }

// The student numbers listed so far are whole numbers; a 学号 read from a record is
// the same student when it lies within the tolerance of one of them.
bool already_listed(const std::unordered_set<int32_t>& listed, double number) {
    if (!std::isfinite(number) || std::fabs(number) > 4e9) return false;
    const double nearest = std::nearbyint(number);
    return numbers_equal(number, nearest) && listed.contains(static_cast<int32_t>(nearest));
}

// One addition of a balance sum, truncated toward zero as every balance is.
int64_t summed(int64_t sum, double value) { return number_to_int64(static_cast<double>(sum) + value); }

// The hours left of each student met, by whole student number.
class HoursLeft {
public:
    void add(double number, double hours, double used) {
        if (!std::isfinite(number) || std::fabs(number) > 4e9) return;
        const double nearest = std::nearbyint(number);
        if (!numbers_equal(number, nearest)) return;
        Sums& sums = sums_[static_cast<int64_t>(nearest)];
        sums.hours = summed(sums.hours, hours);
        sums.used = summed(sums.used, used);
    }
    int64_t of(int32_t number) const {
        const auto found = sums_.find(number);
        return found == sums_.end() ? 0 : summed(found->second.hours, -static_cast<double>(found->second.used));
    }

private:
    struct Sums {
        int64_t hours = 0;
        int64_t used = 0;
    };
    std::unordered_map<int64_t, Sums> sums_;
};

}  // namespace

std::optional<std::vector<CheckedIn>> read_checked_in_today(const std::string& subject, DateTime today) {
    RecordStore store;
    if (!store.open_file(file_name(kCheckInLayout))) return std::nullopt;
    std::vector<CheckedIn> students;
    const DateTime day = date_part(today);
    // Only the day's check-ins, through the index on the check-in time, the subject
    // tested here: a condition on the subject as well would let SQLite walk the whole
    // file in id order instead.
    store.fetch_only({field::学号, field::姓名, field::性别, field::学科});
    const Filter of_the_day{Condition::date_within(std::string(field::打卡), day, day)};
    while (store.find_next(of_the_day)) {
        if (store.read_text(field::学科) != subject) {
            store.skip();
            continue;
        }
        const double number = store.read_number(field::学号);
        const bool seen = std::any_of(students.begin(), students.end(),
                                      [&](const CheckedIn& s) { return numbers_equal(s.学号, number); });
        if (!seen) students.push_back({number, store.read_text(field::姓名), store.read_text(field::性别)});
        store.skip();
    }
    store.close_file();
    if (store.read_failed()) return std::nullopt;
    return students;
}

std::optional<std::vector<RosterEntry>> read_roster(const std::string& subject,
                                                    const std::vector<CheckedIn>& checked_in) {
    RecordStore store;
    if (!store.open_file(file_name(kRechargeLayout))) return std::nullopt;
    std::vector<RosterEntry> roster;
    std::unordered_set<int32_t> listed;
    // Where a checked-in student without hours left stands: before the roster entry
    // of that index.
    struct Place {
        size_t before = 0;
        int64_t record = 0;  // the place's record, counted in file order
        RosterEntry entry;
    };
    std::vector<std::optional<Place>> places(checked_in.size());
    // The first of the day's check-ins with the number (within the tolerance), found
    // through the numbers in order: a subject's used-up records can be thousands.
    std::vector<std::pair<double, size_t>> by_number;
    by_number.reserve(checked_in.size());
    for (size_t k = 0; k < checked_in.size(); ++k) by_number.emplace_back(checked_in[k].学号, k);
    std::sort(by_number.begin(), by_number.end());
    const auto checked_in_at = [&](double number) {
        size_t first = checked_in.size();
        auto it = std::lower_bound(by_number.begin(), by_number.end(),
                                   std::pair<double, size_t>(number - 2 * kNumberTolerance, 0));
        for (; it != by_number.end() && it->first <= number + 2 * kNumberTolerance; ++it)
            if (numbers_equal(it->first, number)) first = std::min(first, it->second);
        return first;
    };

    store.fetch_only({field::学号, field::姓名, field::性别, field::课时, field::已用});
    const Filter of_subject{Condition::text_equals(std::string(field::学科), subject)};
    HoursLeft hours_left;
    for (int64_t record = 0; store.find_next(of_subject); ++record) {
        const double used = store.read_number(field::已用);
        const double hours = store.read_number(field::课时);
        const double number = store.read_number(field::学号);
        hours_left.add(number, hours, used);
        if (number_below(used, hours)) {
            if (!already_listed(listed, number)) {
                RosterEntry entry;
                entry.学号 = number_to_int(number);
                entry.姓名 = store.read_text(field::姓名);
                entry.性别 = store.read_text(field::性别);
                listed.insert(entry.学号);
                roster.push_back(std::move(entry));
            }
        } else if (!checked_in.empty()) {
            const size_t k = checked_in_at(number);
            // The last record with hours used wins; the first stands in until one comes.
            if (k < checked_in.size() && (!places[k] || number_below(0, used))) {
                places[k] = Place{roster.size(), record,
                                  {number_to_int(number), store.read_text(field::姓名), store.read_text(field::性别)}};
            }
        }
        store.skip();
    }
    store.close_file();
    if (store.read_failed()) return std::nullopt;
    for (RosterEntry& entry : roster) entry.剩余 = hours_left.of(entry.学号);
    if (checked_in.empty()) return roster;

    // The checked-in students the hours did not list go in at their places, in the
    // order of those places; the others keep their order.
    std::vector<Place> kept;
    for (size_t k = 0; k < checked_in.size(); ++k) {
        if (already_listed(listed, checked_in[k].学号)) continue;
        Place place = places[k] ? std::move(*places[k])
                                : Place{roster.size(), std::numeric_limits<int64_t>::max(),
                                        {number_to_int(checked_in[k].学号), checked_in[k].姓名, checked_in[k].性别}};
        if (already_listed(listed, place.entry.学号)) continue;
        listed.insert(place.entry.学号);
        kept.push_back(std::move(place));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Place& a, const Place& b) { return a.record < b.record; });
    for (Place& place : kept) place.entry.剩余 = hours_left.of(place.entry.学号);
    std::vector<RosterEntry> merged;
    merged.reserve(roster.size() + kept.size());
    auto next = kept.begin();
    for (size_t i = 0; i <= roster.size(); ++i) {
        for (; next != kept.end() && next->before == i; ++next) merged.push_back(std::move(next->entry));
        if (i < roster.size()) merged.push_back(std::move(roster[i]));
    }
    return merged;
}

std::optional<StudentHours> read_student_hours(double number, const std::string& subject) {
    RecordStore store;
    if (!store.open_file(file_name(kRechargeLayout))) return std::nullopt;
    StudentHours student;
    int64_t hours = 0, used = 0;
    store.fetch_only({field::学号, field::姓名, field::学科, field::课时, field::已用});
    // The student's few records, found by his number alone, and of those the subject's:
    // with the subject in the filter too, a record file may be searched through the
    // subject's many records instead.
    const Filter of_student{Condition::number_equals(std::string(field::学号), number)};
    while (store.find_next(of_student)) {
        if (store.read_text(field::学科) != subject) {
            if (!store.skip()) break;
            continue;
        }
        student.found = true;
        student.姓名 = store.read_text(field::姓名);
        hours = summed(hours, store.read_number(field::课时));
        used = summed(used, store.read_number(field::已用));
        if (!store.skip()) break;
    }
    store.close_file();
    student.剩余 = summed(hours, -static_cast<double>(used));
    return student;
}

std::optional<std::vector<std::optional<DateTime>>> read_check_in_times(const std::vector<RosterKey>& rows,
                                                                          DateTime today) {
    RecordStore store;
    if (!store.open_file(file_name(kCheckInLayout))) return std::nullopt;
    std::vector<std::optional<DateTime>> times(rows.size());

    // Rows by number, so that each check-in finds its rows without a pass over all.
    std::vector<std::pair<double, size_t>> by_number;
    by_number.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) by_number.emplace_back(rows[i].学号, i);
    std::sort(by_number.begin(), by_number.end());

    // Only the day's check-ins, through the index on the check-in time; file order
    // is kept, so the last check-in of a row is the one that stays.
    const DateTime day = date_part(today);
    store.fetch_only({field::学号, field::学科, field::打卡});
    const Filter of_the_day{Condition::date_within(std::string(field::打卡), day, day)};
    while (store.find_next(of_the_day)) {
        const double number = store.read_number(field::学号);
        auto it = std::lower_bound(by_number.begin(), by_number.end(),
                                   std::pair<double, size_t>(number - 2 * kNumberTolerance, 0));
        bool subject_read = false;
        std::string subject;
        for (; it != by_number.end() && it->first <= number + 2 * kNumberTolerance; ++it) {
            if (!numbers_equal(number, it->first)) continue;
            if (!subject_read) {
                subject = store.read_text(field::学科);
                subject_read = true;
            }
            if (subject == rows[it->second].学科) times[it->second] = store.read_datetime(field::打卡);
        }
        store.skip();
    }
    store.close_file();
    if (store.read_failed()) return std::nullopt;
    return times;
}

}  // namespace qinghe
