#include "recharge/recharge_records.h"

#include <cmath>
#include <limits>

#include "store/ledger_changes.h"
#include "store/ledger_entries.h"
#include "store/record_store.h"
#include "store/core/text_forms.h"

namespace qinghe {
namespace {

bool open_layout(RecordStore& store, const RecordLayout& layout) {
    return store.open_file(std::string(layout.file_name));
}

// Walks 学生.edb from its first record; `keep` decides on the record under the cursor.
template <class Keep>
std::optional<std::vector<StudentRow>> student_rows(Keep&& keep) {
    RecordStore store;
    if (!open_layout(store, kStudentLayout)) return std::nullopt;
    store.fetch_only({field::学号, field::姓名});
    std::vector<StudentRow> rows;
    const int64_t count = store.record_count();
    rows.reserve(static_cast<size_t>(count));
    for (int64_t i = 1; i <= count; ++i) {
        std::string name = store.read_text(field::姓名);
        if (keep(name)) rows.push_back({i, store.read_display(field::学号), std::move(name)});
        store.skip();
    }
    store.close_file();
    if (store.read_failed()) return std::nullopt;
    return rows;
}

// A display text of 学号 for which SQLite may narrow the records by number first: the
// text of a number with at most six integer digits. "%.13g" then keeps seven decimals
// or more, so every stored value that shows this text lies within 5e-8 of the number,
// inside the tolerance of the number search. No stored text can show it either: the
// column's REAL affinity turns a text that reads as a number into that number. Any
// other text (more digits, exponent forms, a text that is no number's text) is
// compared record by record.
std::optional<double> prefilter_number(const std::string& number_text) {
    const double n = text_to_number(number_text);
    if (!std::isfinite(n) || std::fabs(n) >= 1e6 || number_to_text(n) != number_text) return std::nullopt;
    return n;
}

void add_to_balances(RecordStore& store, std::vector<SubjectBalance>& balances) {
    const std::string subject = store.read_text(field::学科);
    for (SubjectBalance& entry : balances) {
        if (entry.subject != subject) continue;
        entry.hours = add_to_sum(entry.hours, store.read_number(field::课时));
        entry.used = add_to_sum(entry.used, store.read_number(field::已用));
        return;
    }
    balances.push_back({subject, number_to_int64(store.read_number(field::课时)),
                        number_to_int64(store.read_number(field::已用))});
}

}  // namespace

std::optional<std::vector<StudentRow>> read_student_rows() {
    return student_rows([](const std::string&) { return true; });
}

std::optional<std::vector<StudentRow>> find_students_by_name(const std::string& keyword) {
    return student_rows([&](const std::string& name) { return find_text(name, keyword) != -1; });
}

StudentLookup find_student(int32_t number, ShownStudent& found) {
    RecordStore store;
    if (!open_layout(store, kStudentLayout)) return StudentLookup::NoFile;
    store.fetch_only({field::学号, field::姓名, field::性别});
    StudentLookup result = StudentLookup::NotFound;
    if (store.find_next({Condition::number_equals(std::string(field::学号), number)})) {
        found.number = store.read_display(field::学号);
        found.name = store.read_text(field::姓名);
        found.sex = sex_text(store.read_bool(field::性别));
        result = StudentLookup::Found;
    }
    store.close_file();
    return result;
}

int64_t SubjectBalance::remaining() const { return add_to_sum(hours, -static_cast<double>(used)); }

int64_t add_to_sum(int64_t sum, double value) { return number_to_int64(static_cast<double>(sum) + value); }

std::optional<int32_t> recharge_hours(std::string_view text) {
    const std::string folded = fold_full_width(text);
    const size_t first = folded.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    const size_t last = folded.find_last_not_of(' ');
    std::string_view number = std::string_view(folded).substr(first, last - first + 1);
    const bool negative = number.front() == '-';
    if (negative || number.front() == '+') number.remove_prefix(1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // Any number of leading zeros may come first: the digits are read until the value
    // leaves the range, not counted.
    int64_t magnitude = 0;
    for (const char digit : number) {
        magnitude = magnitude * 10 + (digit - '0');
        if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
    }
    const int64_t hours = negative ? -magnitude : magnitude;
    if (hours == 0 || hours < std::numeric_limits<int32_t>::min() || hours > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(hours);
}

std::optional<std::vector<SubjectBalance>> read_subject_balances(const std::string& number_text) {
    RecordStore store;
    if (!open_layout(store, kRechargeLayout)) return std::nullopt;
    store.fetch_only({field::学号, field::学科, field::课时, field::已用});
    std::vector<SubjectBalance> balances;
    // The display text decides; SQLite only narrows the records to those near the
    // number when that cannot leave out a record with this text.
    if (const std::optional<double> near = prefilter_number(number_text)) {
        const Filter filter{Condition::number_equals(std::string(field::学号), *near)};
        while (store.find_next(filter)) {
            if (store.read_display(field::学号) == number_text) add_to_balances(store, balances);
            store.skip();
        }
    } else {
        const int64_t count = store.record_count();
        for (int64_t i = 0; i < count; ++i) {
            if (store.read_display(field::学号) == number_text) add_to_balances(store, balances);
            store.skip();
        }
    }
    store.close_file();
    if (store.read_failed()) return std::nullopt;
    return balances;
}

std::optional<std::vector<LedgerLine>> read_ledger_lines(const std::string& number_text,
                                                         const std::string& subject) {
    const auto entries = read_ledger_entries(text_to_number(number_text), subject);
    if (!entries) return std::nullopt;
    std::vector<LedgerLine> lines;
    double running = entries->empty() ? 0 : entries->front().余额 - entries->front().课时;
    for (const LedgerEntry& e : *entries) {
        running += e.课时;
        std::string change = number_to_text(e.课时);
        if (e.课时 > 0) change = "+" + change;
        lines.push_back({datetime_to_text(e.时间), e.桌台, std::string(ledger_action_text(e.动作)), change,
                         number_to_text(running), e.原因});
    }
    return lines;
}

RechargeAdd add_recharge_record(const RechargeRecord& record, const std::string& reason) {
    const JointResult booked = book_recharge(record, reason);
    switch (booked.run) {
        case JointRun::Committed: return RechargeAdd::Added;
        case JointRun::Missing: return booked.missing == &kLedgerLayout ? RechargeAdd::NoLedgerFile : RechargeAdd::NoFile;
        case JointRun::Refused:
        case JointRun::Failed: break;
    }
    return RechargeAdd::WriteFailed;
}

}  // namespace qinghe
