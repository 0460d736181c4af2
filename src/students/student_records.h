#pragma once
// The student register as 学生.edb holds it. Each call opens the files it needs and
// closes them again before it returns; texts are compared byte for byte.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/core/records.h"
#include "store/desk_actions.h"

namespace qinghe {

// One student as the register lists it.
struct StudentListing {
    std::string number_text;  // 学号 as stored, in its display form
    StudentRecord record;     // 学号 truncated toward zero
};

// Hands each record of 学生.edb to `each`, in file order; false when the file cannot
// be opened. The listing handed over is reused for the next record.
using EachStudent = std::function<void(const StudentListing&)>;
bool read_student_register(const EachStudent& each);

// Hands `each` the records, in file order, whose 姓名, 学校, 电话 or 备注 (tested in
// that order) contains the keyword exactly as given; 学号 is not searched.
bool find_students(const std::string& keyword, const EachStudent& each);

// Every 学号 of 学生.edb in file order, truncated toward zero.
std::optional<std::vector<int32_t>> read_student_numbers();

// The number the next new student gets, from the 学号 of every record in file order:
// the smallest number above the last one (10001 or above for an empty register) that
// no entry holds and that no record of 充值.edb or 打卡.edb names, so that a new
// student never inherits the recharges or check-ins of a deleted one. Either of those
// two files that cannot be opened is passed over.
int64_t next_student_number(const std::vector<int32_t>& numbers);

enum class StudentDelete { NoFile, NotFound, WriteFailed, Deleted, NoLedgerFile };
// Deletes the first record in file order whose 学号 equals the number (within the
// number tolerance) and purges it at once. Recharges and check-ins are left alone.
StudentDelete delete_student_record(int32_t number);

}  // namespace qinghe
