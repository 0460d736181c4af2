#include "students/student_records.h"

#include <algorithm>
#include <cmath>

#include "store/ledger_changes.h"
#include "store/record_store.h"
#include "store/core/text_forms.h"

namespace qinghe {
namespace {

constexpr int64_t kFirstStudentNumber = 10001;

bool open_students(RecordStore& store) { return store.open_file(std::string(kStudentLayout.file_name)); }

// Text of a number as the register shows it, whatever width it is stored with: the
// "%.13g" form, written for a whole number (the usual case) as the faster integer
// text, which is the same for every number below 1e13.
std::string number_display(double n) {
    if (n == std::trunc(n) && std::fabs(n) < 1e13) return number_to_text(static_cast<int64_t>(n));
    return number_to_text(n);
}

// The record under the cursor into `s`, every field with its kind check.
void read_listing(RecordStore& store, StudentListing& s) {
    const double number = store.read_number(field::学号);
    s.number_text = number_display(number);
    StudentRecord& r = s.record;
    r.学号 = number_to_int(number);
    r.姓名 = store.read_text(field::姓名);
    r.性别 = store.read_bool(field::性别);
    r.学校 = store.read_text(field::学校);
    r.电话 = store.read_text(field::电话);
    r.备注 = store.read_text(field::备注);
}

// The fields a keyword is looked for in, in the order they are tested; a field is
// read (and so kind-checked) only when the ones before it did not match.
bool keyword_matches(RecordStore& store, const std::string& keyword) {
    for (std::string_view name : {field::姓名, field::学校, field::电话, field::备注})
        if (find_text(store.read_text(name), keyword) != -1) return true;
    return false;
}

// Whether some record of a recharge or check-in file names a student number. The
// file is opened at the first question, and each question is one search on its 学号
// index, so a long run of taken numbers costs one lookup per number, not a scan.
class NamedNumbers {
public:
    explicit NamedNumbers(const RecordLayout& layout) : layout_(layout) {}
    ~NamedNumbers() {
        if (available_) store_.close_file();
    }
    NamedNumbers(const NamedNumbers&) = delete;
    NamedNumbers& operator=(const NamedNumbers&) = delete;

    bool names(int64_t number) {
        if (!opened_) {
            opened_ = true;
            available_ = store_.open_file(std::string(layout_.file_name));
        }
        if (!available_) return false;
        store_.go_first();
        return store_.find_next({Condition::number_equals(std::string(field::学号), static_cast<double>(number))});
    }

private:
    const RecordLayout& layout_;
    RecordStore store_;
    bool opened_ = false;
    bool available_ = false;
};

// The student numbers from `first` on, for the walk to the next free number. Student
// numbers are whole, so "equal within the tolerance" is plain equality here. Usually
// no number lies above the last record's; when k of them do, the walk passes at most
// k of them before it meets a free number or one only the other files name, so the
// first k+1 numbers are marked in a table and the rare ones beyond it searched.
class HeldNumbers {
public:
    HeldNumbers(const std::vector<int32_t>& numbers, int64_t first) : first_(first) {
        std::vector<int64_t> above;
        for (const int32_t n : numbers)
            if (n >= first) above.push_back(n);
        near_.assign(above.size() + 1, false);
        for (const int64_t n : above) {
            if (n - first < static_cast<int64_t>(near_.size())) near_[static_cast<size_t>(n - first)] = true;
            else far_.push_back(n);
        }
        std::sort(far_.begin(), far_.end());
    }
    bool contains(int64_t n) const {
        const int64_t at = n - first_;
        if (at >= 0 && at < static_cast<int64_t>(near_.size())) return near_[static_cast<size_t>(at)];
        return std::binary_search(far_.begin(), far_.end(), n);
    }

private:
    int64_t first_;
    std::vector<bool> near_;
    std::vector<int64_t> far_;
};

}  // namespace

bool read_student_register(const EachStudent& each) {
    RecordStore store;
    if (!open_students(store)) return false;
    StudentListing s;
    const int64_t count = store.record_count();
    for (int64_t i = 0; i < count; ++i) {
        read_listing(store, s);
        each(s);
        store.skip();
    }
    store.close_file();
    return !store.read_failed();
}

bool find_students(const std::string& keyword, const EachStudent& each) {
    RecordStore store;
    if (!open_students(store)) return false;
    StudentListing s;
    store.go_first();
    const int64_t count = store.record_count();
    for (int64_t i = 0; i < count; ++i) {
        if (keyword_matches(store, keyword)) {
            read_listing(store, s);
            each(s);
        }
        store.skip();
    }
    store.close_file();
    return !store.read_failed();
}

std::optional<std::vector<int32_t>> read_student_numbers() {
    RecordStore store;
    if (!open_students(store)) return std::nullopt;
    std::vector<int32_t> numbers;
    const int64_t count = store.record_count();
    numbers.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        numbers.push_back(number_to_int(store.read_number(field::学号)));
        store.skip();
    }
    store.close_file();
    if (store.read_failed()) return std::nullopt;
    return numbers;
}

int64_t next_student_number(const std::vector<int32_t>& numbers) {
    const int64_t first = numbers.empty() ? kFirstStudentNumber : int64_t{numbers.back()} + 1;
    HeldNumbers held(numbers, first);
    NamedNumbers recharged(kRechargeLayout);
    NamedNumbers checked_in(kCheckInLayout);
    int64_t next = first;
    // A number no student holds is looked up in the other files only then.
    while (held.contains(next) || recharged.names(next) || checked_in.names(next)) ++next;
    return next;
}

StudentDelete delete_student_record(int32_t number) {
    const JointResult removed = remove_student(number, current_datetime());
    switch (removed.run) {
        case JointRun::Committed: return StudentDelete::Deleted;
        case JointRun::Refused: return StudentDelete::NotFound;
        case JointRun::Missing:
            return removed.missing == &kLedgerLayout ? StudentDelete::NoLedgerFile : StudentDelete::NoFile;
        case JointRun::Failed: break;
    }
    return StudentDelete::WriteFailed;
}

}  // namespace qinghe
