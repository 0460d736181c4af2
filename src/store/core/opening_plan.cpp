/*
 * Counts the plan's new students and numbers them in plan order. The last number and the set of
 * taken numbers are carried from each student to the next.
 */
#include "store/core/opening_plan.h"

#include <algorithm>
#include <unordered_set>

namespace qinghe {

size_t OpeningPlan::new_student_count() const {
    return static_cast<size_t>(
        std::count_if(students.begin(), students.end(), [](const OpeningStudent& s) { return !s.existing; }));
}

std::vector<int32_t> number_new_students(const OpeningPlan& plan, std::optional<int64_t> last,
                                         std::vector<int64_t> held, const std::function<bool(int64_t)>& named) {
    std::unordered_set<int64_t> taken(held.begin(), held.end());
    std::vector<int32_t> numbers;
    numbers.reserve(plan.students.size());
    for (const OpeningStudent& s : plan.students) {
        // A new student with its own number moves `last` to it, so a following numberless student
        // continues above it: own 20005, then 20006 unless that is taken.
        if (s.existing || s.number) {
            numbers.push_back(s.number.value_or(s.record.学号));
            if (!s.existing) {
                last = *s.number;
                taken.insert(*s.number);
            }
            continue;
        }
        int64_t next = last ? *last + 1 : kFirstStudentNumber;
        while (taken.contains(next) || (named && named(next))) ++next;
        numbers.push_back(static_cast<int32_t>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
        last = next;
        taken.insert(next);
    }
    return numbers;
}

}  // namespace qinghe
