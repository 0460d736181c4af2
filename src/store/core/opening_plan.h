#pragma once
// What an import of a school's spreadsheet writes: the students (new ones, and those
// already in the register that a row matched), one opening balance per student and
// subject, and the subjects the catalogue lacks. Checked row by row before it is made
// (the import's checker); written in one transaction by the store.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/core/datetime.h"
#include "store/core/records.h"

namespace qinghe {

struct OpeningStudent {
    bool existing = false;          // in the register already: only its balances are written
    std::optional<int32_t> number;  // the file's or the register's; none: the register's rule gives one
    StudentRecord record;           // 学号 is set from `number` when there is one
};

struct OpeningBalance {
    size_t student = 0;  // index into OpeningPlan::students
    std::string subject;
    int64_t hours = 0;   // the remaining hours, booked as one recharge
};

struct OpeningPlan {
    std::vector<OpeningStudent> students;
    std::vector<OpeningBalance> balances;
    std::vector<std::string> new_subjects;  // added to the catalogue, in the file's order
    DateTime at{};                          // 时间 of the recharges

    size_t new_student_count() const;
};

// The first number of an empty register.
inline constexpr int64_t kFirstStudentNumber = 10001;

// The register's rule for the new students' numbers, applied one after another in the
// plan's order as if each were added alone: a student with a number of its own keeps
// it; any other gets the smallest number above the last record's (kFirstStudentNumber
// when there is none) that no student holds and `named` does not name (a recharge or
// check-in of a deleted student). `last` is the register's last record's 学号, `held`
// every 学号 of the register. The numbers, one per plan student (existing ones keep theirs).
std::vector<int32_t> number_new_students(const OpeningPlan& plan, std::optional<int64_t> last,
                                         std::vector<int64_t> held, const std::function<bool(int64_t)>& named);

// What an import came to.
struct OpeningImportDone {
    enum class Result {
        Imported,
        NoFile,   // a record file does not open (the server: the reason in `problem`)
        Changed,  // the register changed since the check (another desk): nothing written
        Failed,   // the write failed: nothing written
    };
    Result result = Result::Failed;
    std::string problem;            // the file or server and why; for Changed, what changed
    std::vector<int32_t> numbers;   // Imported: each plan student's number
    size_t students_added = 0;
    size_t balances_added = 0;
    size_t subjects_added = 0;
};

}  // namespace qinghe
