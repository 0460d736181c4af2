/*
 * Builds the filters of the record tabs and runs the searches that list or fold records from
 * 打卡.edb and 充值.edb. The list functions pass each match's display texts to a sink as views into
 * locals that live only for that call, so a sink must copy anything it keeps. The balance searches
 * feed each matching recharge to a BalanceFolder, which groups by subject index and student number
 * through a hash. They then hand back the groups, or nothing when the file fails to open or read.
 */
#include "query/query_records.h"

#include <array>
#include <cmath>

#include "store/core/records.h"
#include "store/core/text_forms.h"

namespace qinghe {

Filter number_filter(double number) { return {Condition::number_equals(std::string(field::学号), number)}; }

Filter name_filter(const std::string& keyword) {
    return {Condition::text_contains(std::string(field::姓名), keyword)};
}

Filter days_filter(std::string_view date_field, DateTime first_day, DateTime last_day) {
    // date_part drops the time of day from the first day, so a first day given at 15:00 still
    // takes in records from 00:00.
    return {Condition::date_within(std::string(date_field), date_part(first_day), last_day)};
}

RecordScan list_check_ins(const Filter& filter, const RecordSink& sink) {
    RecordStore store;
    if (!store.open_file(std::string(CheckInRecord::layout().file_name))) return RecordScan::NoFile;
    // Each find_next moves to the next record that matches the filter, starting from the cursor's
    // position.
    while (store.find_next(filter)) {
        const std::string number = store.read_display(field::学号);
        const std::string name = store.read_text(field::姓名);
        const std::string sex = store.read_text(field::性别);
        const std::string subject = store.read_text(field::学科);
        const std::string time = store.read_display(field::打卡);
        const std::array<std::string_view, 5> cells{number, name, sex, subject, time};
        // The views point at the locals above and become invalid once this iteration ends.
        sink(cells);
        if (!store.skip()) break;
    }
    store.close_file();
    // A read that fails partway is reported like a missing file, although the sink may already
    // have had some rows.
    return store.read_failed() ? RecordScan::NoFile : RecordScan::Read;
}

RecordScan list_recharges(const Filter& filter, const RecordSink& sink) {
    RecordStore store;
    if (!store.open_file(std::string(RechargeRecord::layout().file_name))) return RecordScan::NoFile;
    store.fetch_only({field::学号, field::姓名, field::性别, field::学科, field::时间, field::课时});
    while (store.find_next(filter)) {
        // Read in the file's field order, in which each field is found first try.
        const std::string number = store.read_display(field::学号);
        const std::string name = store.read_text(field::姓名);
        const std::string sex = store.read_text(field::性别);
        const std::string time = store.read_display(field::时间);
        const std::string subject = store.read_text(field::学科);
        const std::string hours = store.read_display(field::课时);
        // Read in file order, but passed in the list's column order, with 课时 before 时间.
        const std::array<std::string_view, 6> cells{number, name, sex, subject, hours, time};
        sink(cells);
        if (!store.skip()) break;
    }
    store.close_file();
    return store.read_failed() ? RecordScan::NoFile : RecordScan::Read;
}

void BalanceFolder::fold(double number, const std::string& name, const std::string& sex,
                         const std::string& subject, double hours, double used) {
    // Subjects get indices in the order they are first seen; a new subject cannot have a group
    // yet, so the lookup is skipped.
    const auto [subject_at, new_subject] = subjects_.try_emplace(subject, static_cast<int32_t>(subjects_.size()));
    const int32_t subject_index = subject_at->second;
    // Group numbers are integers, and a number lies within 1e-7 of at most one
    // integer: its nearest. Of several groups with that subject and number, the
    // first in list order is the one a search from the start would meet, and it is
    // the one the hash keeps.
    if (!new_subject && std::isfinite(number)) {
        const double nearest = std::nearbyint(number);
        if (nearest >= -2147483648.0 && nearest <= 2147483647.0 && numbers_equal(number, nearest)) {
            const auto found = first_group_.find(Key{subject_index, static_cast<int32_t>(nearest)});
            if (found != first_group_.end()) {
                BalanceGroup& group = groups_[found->second];
                // Sums are converted back after each addition, so 10 plus 2.5 hours gives 12.
                group.hours = number_to_int64(static_cast<double>(group.hours) + hours);
                group.used = number_to_int64(static_cast<double>(group.used) + used);
                return;
            }
        }
    }
    BalanceGroup group;
    // The group's number comes from number_to_int applied to the 学号.
    group.number = number_to_int(number);
    group.name = name;
    group.sex = sex;
    group.subject = subject;
    group.hours = number_to_int64(hours);
    group.used = number_to_int64(used);
    // try_emplace leaves an existing key alone. A record of 1001.5 matches no group, because its
    // nearest integer 1002 is not within tolerance, so it starts a new group numbered 1001. The
    // hash then still points at the first group of 1001.
    first_group_.try_emplace(Key{subject_index, group.number}, groups_.size());
    groups_.push_back(std::move(group));
}

namespace {

// Folds the record under the cursor, reading its fields in the order the group
// needs them.
void fold_record(RecordStore& store, BalanceFolder& folder, const std::string& subject) {
    const double hours = store.read_number(field::课时);
    const double used = store.read_number(field::已用);
    const double number = store.read_number(field::学号);
    const std::string name = store.read_text(field::姓名);
    const std::string sex = store.read_text(field::性别);
    folder.fold(number, name, sex, subject, hours, used);
}

}  // namespace

std::optional<std::vector<BalanceGroup>> balances_of_subject(const std::string& subject, const Progress& progress) {
    RecordStore store;
    if (!store.open_file(std::string(RechargeRecord::layout().file_name))) return std::nullopt;
    BalanceFolder folder;
    store.fetch_only({field::学号, field::姓名, field::性别, field::课时, field::已用});
    // The subject must match exactly.
    const Filter filter{Condition::text_equals(std::string(field::学科), subject)};
    while (store.find_next(filter)) {
        // 学科 is not fetched here, so the subject comes from the argument; every match has that
        // exact subject anyway.
        fold_record(store, folder, subject);
        // Called once for each matching record, before the cursor moves on.
        if (progress) progress();
        if (!store.skip()) break;
    }
    store.close_file();
    if (store.read_failed()) return std::nullopt;
    // Moves the groups out; the folder is discarded right after.
    return folder.take();
}

std::optional<std::vector<BalanceGroup>> balances_of_keyword(const std::string& keyword, const Progress& progress) {
    RecordStore store;
    if (!store.open_file(std::string(RechargeRecord::layout().file_name))) return std::nullopt;
    BalanceFolder folder;
    store.fetch_only({field::学号, field::姓名, field::性别, field::学科, field::课时, field::已用});
    // A record counts when its 学号 as displayed or its 姓名 holds the keyword.
    const Filter filter{Condition::any_of({Condition::shown_contains(std::string(field::学号), keyword),
                                           Condition::text_contains(std::string(field::姓名), keyword)})};
    while (store.find_next(filter)) {
        // The subject differs from record to record here, so it is read from each one.
        fold_record(store, folder, store.read_text(field::学科));
        if (progress) progress();
        if (!store.skip()) break;
    }
    store.close_file();
    if (store.read_failed()) return std::nullopt;
    return folder.take();
}

}  // namespace qinghe
