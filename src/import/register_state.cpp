#include "import/register_state.h"

#include <string>

#include "store/core/records.h"
#include "store/record_store.h"
#include "store/subject_records.h"

namespace qinghe {
namespace {

// Whether some record of a recharge or check-in file names a number: one search on
// the file's 学号 index per question. A file that does not open names nothing.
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
    auto recharged = std::make_shared<NamedNumbers>(kRechargeLayout);
    auto checked_in = std::make_shared<NamedNumbers>(kCheckInLayout);
    state->number_named = [recharged, checked_in](int64_t n) { return recharged->names(n) || checked_in->names(n); };
    return state;
}

}  // namespace qinghe
