#include "checkin/checkin_records.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "store/joint_change.h"
#include "store/pg/connection_file.h"
#include "store/pg/desk_transactions.h"
#include "store/record_errors.h"
#include "store/record_store.h"
#include "store/text_forms.h"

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

// The kind checks read_number and read_text make, for values read through a joint change.
double number_of(const Value& v) {
    if (!v.is_numeric()) fatal_not_a_number();
    return v.to_number();
}
const std::string& text_of(const Value& v) {
    if (v.kind() != Kind::Text) fatal_kind_mismatch();
    return v.as_text();
}

CheckInResult record_alone(const CheckInRecord& record) {
    RecordStore store;
    if (!store.open_file(file_name(kCheckInLayout))) return CheckInResult::NoCheckInFile;
    const bool written = store.add_record(record.values());
    store.close_file();
    return written ? CheckInResult::RecordedNoRechargeFile : CheckInResult::FailedNoRechargeFile;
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

CheckInResult check_in(const CheckInRecord& record) {
    // A data folder on a server: one server transaction under the locks that keep two
    // desks from checking the same student in twice. Refused (another desk was first)
    // or not, nothing is half written.
    if (folder_uses_server(".")) {
        const ServerCheckIn done =
            server_check_in(".", {record.学号, record.姓名, record.性别, record.学科, record.打卡});
        return done.outcome == CheckInOutcome::CheckedIn ? CheckInResult::CheckedIn : CheckInResult::Failed;
    }
    JointChange change;
    switch (change.begin(file_name(kCheckInLayout), file_name(kRechargeLayout))) {
        case JointChange::Begin::FirstMissing: return CheckInResult::NoCheckInFile;
        case JointChange::Begin::SecondMissing: return record_alone(record);
        case JointChange::Begin::Failed: return CheckInResult::Failed;
        case JointChange::Begin::Begun: break;
    }
    using File = JointChange::File;
    // The student's records through the index on 学号 (a few), the subject tested
    // here: a subject's records can be thousands.
    const auto of_student = change.select(File::Second, {Condition::number_equals(std::string(field::学号), record.学号)},
                                          {field::学科, field::已用, field::课时});
    std::vector<const JointChange::Row*> recharges;
    for (const JointChange::Row& r : of_student)
        if (text_of(r.values[0]) == record.学科) recharges.push_back(&r);
    // The hour goes to a record that still has hours; charging a used-up one would
    // let it run below zero while a later recharge kept its hours for ever.
    const JointChange::Row* charged = nullptr;
    double used = 0;
    for (const JointChange::Row* r : recharges) {
        const double u = number_of(r->values[1]);
        if (number_below(u, number_of(r->values[2]))) {
            charged = r;
            used = u;
            break;
        }
    }
    if (charged == nullptr && !recharges.empty()) {
        charged = recharges.front();
        used = number_of(charged->values[1]);
    }

    if (!change.append(File::First, record.values())) return CheckInResult::Failed;
    if (charged != nullptr && !change.modify_field(File::Second, charged->id, field::已用, Value::number(used + 1)))
        return CheckInResult::Failed;
    return change.commit() ? CheckInResult::CheckedIn : CheckInResult::Failed;
}

}  // namespace qinghe
