/*
 * Reads 充值.edb and 打卡.edb for the two overview tabs. read_low_hours first folds every recharge
 * into (subject, student number) pairs, summing hours and used and keeping the latest recharge
 * time. It then keeps the pairs at or below the limit, walks the check-ins once for each kept
 * pair's latest check-in, and sorts by hours left. read_monthly_figures counts the year's
 * check-ins per month through count_check_ins, then sums the year's recharged hours per month.
 * Each store is opened and closed inside its own block, and a failed open or read becomes the
 * matching missing-file result.
 */
#include "query/glance_records.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "store/core/records.h"
#include "store/core/text_forms.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

// Adds in double and converts back through number_to_int64, so a 课时 of 2.5 added to a sum of 10
// gives 12.
int64_t summed(int64_t sum, double value) { return number_to_int64(static_cast<double>(sum) + value); }

// A student number as the whole number it stands for, when it lies within the
// tolerance of one that fits.
std::optional<int32_t> whole_number(double number) {
    if (!std::isfinite(number)) return std::nullopt;
    const double nearest = std::nearbyint(number);
    // Outside the int32_t range, or not within numbers_equal's tolerance of the nearest integer,
    // the number belongs to no pair; 1001.4, for instance, is skipped.
    if (nearest < -2147483648.0 || nearest > 2147483647.0 || !numbers_equal(number, nearest)) return std::nullopt;
    return static_cast<int32_t>(nearest);
}

// Orders by number first, then by subject, as the key of the std::map lookups below.
struct PairKey {
    std::string subject;
    int32_t number;
    bool operator<(const PairKey& other) const {
        return number != other.number ? number < other.number : subject < other.subject;
    }
};

// The check-ins, a hundred thousand in a busy year, are counted by the store in one
// query where it can, which a server answers with twelve rows instead of sending them
// all; else they are read one by one, through the index on their time, the subject
// tested here (a condition on it as well would walk the whole file instead).
void count_check_ins(RecordStore& store, DateTime first_day, DateTime last_day, const std::string& subject,
                     std::array<int64_t, 12>& months) {
    // The subject goes into the grouped query only; the fallback walk below filters on the date
    // alone and tests the subject itself.
    Filter grouped{Condition::date_within(std::string(field::打卡), first_day, last_day)};
    if (!subject.empty()) grouped.push_back(Condition::text_equals(std::string(field::学科), subject));
    // An empty result means the store could not group, and the records are then counted one by
    // one.
    if (const auto counts = store.count_by_month(grouped, field::打卡)) {
        months = *counts;
        return;
    }
    store.fetch_only({field::学科, field::打卡});
    const Filter of_year{Condition::date_within(std::string(field::打卡), first_day, last_day)};
    // to_civil gives months 1 to 12, so a March check-in is counted in months[2].
    while (store.find_next(of_year)) {
        if (subject.empty() || store.read_text(field::学科) == subject)
            ++months[static_cast<size_t>(to_civil(store.read_datetime(field::打卡)).month - 1)];
        // A failed skip ends the walk; the caller's read_failed check decides whether that was an
        // error.
        if (!store.skip()) break;
    }
}

}  // namespace

LowHoursScan read_low_hours(int limit, std::vector<LowHoursRow>& rows) {
    rows.clear();
    if (limit <= 0) return LowHoursScan::Read;
    // Hours and used are summed separately and subtracted only once all the pair's recharges are
    // in.
    struct Pair {
        LowHoursRow row;
        int64_t hours = 0;
        int64_t used = 0;
    };
    std::vector<Pair> pairs;
    // Maps each key to its index in pairs, so pairs keeps first-recharge order while lookups stay
    // logarithmic.
    std::map<PairKey, size_t> pair_of;
    {
        RecordStore store;
        if (!store.open_file(std::string(RechargeRecord::layout().file_name))) return LowHoursScan::NoRechargeFile;
        store.fetch_only({field::学号, field::姓名, field::时间, field::学科, field::课时, field::已用});
        // Every record counts here, so the walk goes by record count and skips after each one
        // rather than using find_next.
        for (int64_t n = store.record_count(), i = 0; i < n; ++i, store.skip()) {
            const std::optional<int32_t> number = whole_number(store.read_number(field::学号));
            if (!number) continue;
            PairKey key{store.read_text(field::学科), *number};
            // When the pair already exists, the key is not moved and the index argument goes
            // unused; when it is new, the index is the slot the push_back below fills.
            auto [at, fresh] = pair_of.try_emplace(std::move(key), pairs.size());
            if (fresh) {
                Pair pair;
                pair.row.number = *number;
                pair.row.name = store.read_text(field::姓名);
                pair.row.subject = at->first.subject;
                pairs.push_back(std::move(pair));
            }
            Pair& pair = pairs[at->second];
            pair.hours = summed(pair.hours, store.read_number(field::课时));
            pair.used = summed(pair.used, store.read_number(field::已用));
            const DateTime time = store.read_datetime(field::时间);
            // Keeps the latest 时间 seen, whatever order the records come in.
            if (!pair.row.last_recharge || *pair.row.last_recharge < time) pair.row.last_recharge = time;
        }
        store.close_file();
        // A read that failed partway is reported as the file being missing, and no rows are
        // returned.
        if (store.read_failed()) return LowHoursScan::NoRechargeFile;
    }
    std::map<PairKey, size_t> low;
    for (Pair& pair : pairs) {
        // For example, 20 hours recharged and 18 used leave 2, which a limit of 3 keeps.
        pair.row.left = summed(pair.hours, -static_cast<double>(pair.used));
        if (pair.row.left > limit) continue;
        // Each pair has a distinct key, so this emplace always inserts; the value is the row's
        // index in rows.
        low.emplace(PairKey{pair.row.subject, pair.row.number}, rows.size());
        rows.push_back(std::move(pair.row));
    }
    // 打卡.edb is opened only when some pair is low, so its absence matters only then.
    if (!rows.empty()) {
        RecordStore store;
        if (!store.open_file(std::string(CheckInRecord::layout().file_name))) {
            // Cleared so that the caller never sees rows without their check-in times.
            rows.clear();
            return LowHoursScan::NoCheckInFile;
        }
        store.fetch_only({field::学号, field::学科, field::打卡});
        for (int64_t n = store.record_count(), i = 0; i < n; ++i, store.skip()) {
            const std::optional<int32_t> number = whole_number(store.read_number(field::学号));
            if (!number) continue;
            const auto found = low.find(PairKey{store.read_text(field::学科), *number});
            if (found == low.end()) continue;
            LowHoursRow& row = rows[found->second];
            const DateTime at = store.read_datetime(field::打卡);
            // Latest check-in time of the pair, whatever the order of the file.
            if (!row.last_check_in || *row.last_check_in < at) row.last_check_in = at;
        }
        store.close_file();
        if (store.read_failed()) {
            rows.clear();
            return LowHoursScan::NoCheckInFile;
        }
    }
    // Stable, so pairs with equal hours left keep the order of their first recharge.
    std::stable_sort(rows.begin(), rows.end(), [](const LowHoursRow& a, const LowHoursRow& b) { return a.left < b.left; });
    return LowHoursScan::Read;
}

FiguresScan read_monthly_figures(int year, const std::string& subject, MonthlyFigures& figures) {
    // Reset so that an early return leaves all-zero figures.
    figures = {};
    const DateTime first_day = make_datetime(year, 1, 1);
    const DateTime last_day = make_datetime(year, 12, 31);
    // The year's recharges through the index on their time, the subject tested here.
    const auto month_of = [](DateTime at) { return to_civil(at).month - 1; };
    {
        RecordStore store;
        // The check-ins are read first, so a missing 打卡.edb is reported before 充值.edb is even
        // opened.
        if (!store.open_file(std::string(CheckInRecord::layout().file_name))) return FiguresScan::NoCheckInFile;
        count_check_ins(store, first_day, last_day, subject, figures.check_ins);
        store.close_file();
        if (store.read_failed()) return FiguresScan::NoCheckInFile;
    }
    {
        RecordStore store;
        if (!store.open_file(std::string(RechargeRecord::layout().file_name))) return FiguresScan::NoRechargeFile;
        store.fetch_only({field::时间, field::学科, field::课时});
        const Filter of_year{Condition::date_within(std::string(field::时间), first_day, last_day)};
        // The date filter alone drives find_next; the subject is compared on each match.
        while (store.find_next(of_year)) {
            if (subject.empty() || store.read_text(field::学科) == subject) {
                int64_t& month = figures.hours[static_cast<size_t>(month_of(store.read_datetime(field::时间)))];
                month = summed(month, store.read_number(field::课时));
            }
            // A failed skip ends the walk; read_failed after closing tells an error from the end
            // of the file.
            if (!store.skip()) break;
        }
        store.close_file();
        if (store.read_failed()) return FiguresScan::NoRechargeFile;
    }
    return FiguresScan::Read;
}

}  // namespace qinghe
