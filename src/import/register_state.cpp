#include "import/register_state.h"

#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "store/core/records.h"
#include "store/record_store.h"
#include "store/subject_records.h"

namespace qinghe {
namespace {

// Whether some record of a recharge or check-in file names a number. The rule asks
// for one number after another from the last student's on, so each search asks for a
// window of the numbers that follow too: a few searches answer thousands of new
// students. A file that does not open names nothing.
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
            if (available_) store_.fetch_only({field::学号});
            // A new school's files name nothing: no search needed.
            empty_ = available_ && store_.record_count() == 0;
        }
        if (!available_ || empty_) return false;
        if (!looked_ || number < from_ || number >= from_ + kWindow) look_from(number);
        return named_.contains(number);
    }

private:
    static constexpr int64_t kWindow = 32;

    void look_from(int64_t first) {
        looked_ = true;
        from_ = first;
        named_.clear();
        std::vector<Condition> any;
        for (int64_t n = first; n < first + kWindow; ++n)
            any.push_back(Condition::number_equals(std::string(field::学号), static_cast<double>(n)));
        const Filter filter{Condition::any_of(std::move(any))};
        store_.go_first();
        while (store_.find_next(filter)) {
            named_.insert(static_cast<int64_t>(std::llround(store_.read_number(field::学号))));
            store_.skip();
        }
    }

    const RecordLayout& layout_;
    RecordStore store_;
    bool opened_ = false;
    bool available_ = false;
    bool empty_ = false;
    bool looked_ = false;
    int64_t from_ = 0;
    std::unordered_set<int64_t> named_;
};

}  // namespace

std::unique_ptr<RegisterState> read_register_state(const RecordLayout*& missing) {
    auto state = std::make_unique<RegisterState>();
    std::optional<std::vector<std::string>> subjects = read_subject_names();
    if (!subjects) {
        missing = &kSubjectLayout;
        return nullptr;
    }
    state->subjects = std::move(*subjects);
    RecordStore store;
    if (!store.open_file(std::string(kStudentLayout.file_name))) {
        missing = &kStudentLayout;
        return nullptr;
    }
    const int64_t count = store.record_count();
    state->students.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const StudentRecord r = StudentRecord::read(store);
        state->students.push_back({r.学号, r.姓名, r.性别, r.学校, r.电话, r.备注});
        store.skip();
    }
    store.close_file();
    // A register cut short by a dead server is not the register to check against.
    if (store.read_failed()) {
        missing = &kStudentLayout;
        return nullptr;
    }
    auto recharged = std::make_shared<NamedNumbers>(kRechargeLayout);
    auto checked_in = std::make_shared<NamedNumbers>(kCheckInLayout);
    state->number_named = [recharged, checked_in](int64_t n) { return recharged->names(n) || checked_in->names(n); };
    return state;
}

}  // namespace qinghe
