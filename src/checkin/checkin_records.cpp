#include "checkin/checkin_records.h"

#include <algorithm>
#include <cmath>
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

}  // namespace

std::optional<std::vector<RosterEntry>> read_roster(const std::string& subject) {
    RecordStore store;
    if (!store.open_file(file_name(kRechargeLayout))) return std::nullopt;
    std::vector<RosterEntry> roster;
    std::unordered_set<int32_t> listed;
    store.fetch_only({field::学号, field::姓名, field::性别, field::课时, field::已用});
    const Filter of_subject{Condition::text_equals(std::string(field::学科), subject)};
    while (store.find_next(of_subject)) {
        const double used = store.read_number(field::已用);
        const double hours = store.read_number(field::课时);
        if (number_below(used, hours)) {
            const double number = store.read_number(field::学号);
            if (!already_listed(listed, number)) {
                RosterEntry entry;
                entry.学号 = number_to_int(number);
                entry.姓名 = store.read_text(field::姓名);
                entry.性别 = store.read_text(field::性别);
                listed.insert(entry.学号);
                roster.push_back(std::move(entry));
            }
        }
        store.skip();
    }
    store.close_file();
    return roster;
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
    return times;
}

}  // namespace qinghe
