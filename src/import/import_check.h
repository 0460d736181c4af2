#pragma once
// Every row of a school's sheet checked against the register before anything is
// written: the rows with their problems (in words, for the preview and for
// qinghe-init), and the plan of what the import writes when no row has any.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "import/column_mapping.h"
#include "import/sheet_rows.h"
#include "store/core/opening_plan.h"

namespace qinghe {

struct RegisteredStudent {
    int32_t number = 0;
    std::string name;
    bool boy = false;
    std::string school;
    std::string phone;
    std::string note;
};

// What the check compares the rows with.
struct RegisterState {
    std::vector<RegisteredStudent> students;  // in file order
    std::vector<std::string> subjects;        // the catalogue
    // Whether a recharge or check-in names the number (for the numbers new students
    // get); none: nothing does.
    std::function<bool(int64_t)> number_named;
};

struct RowCheck {
    size_t row = 0;                     // index into the sheet's rows (the header is 0)
    std::vector<std::string> problems;  // empty: the row is good
    int student = -1;                   // index into the plan's students, for a good row
};

struct ImportCheck {
    std::vector<RowCheck> rows;                // every row below the header that is not blank
    std::vector<std::string> missing_subjects; // named by rows, not in the catalogue, in file order
    OpeningPlan plan;                          // whole only when ok()
    std::vector<int32_t> numbers;              // each plan student's number as it would be given now

    bool ok() const;
    size_t bad_rows() const;
};

// Checks the rows below the header. With `add_missing_subjects`, a subject the
// catalogue lacks is planned as a new subject instead of being a row's problem.
// The problems:
//   no name; a sex that is neither 男 nor 女; a number that is not a whole number,
//   that another student of the register holds, or that another student of the file
//   has; the name and phone of a registered student with another number; hours that
//   are not a whole number; hours without a subject; a subject without hours; a
//   subject not in the catalogue; the same student's subject twice.
// A row matches a registered student by its number (with the same name), or, without
// a number, by the same name and phone; rows of one student (the same number, or
// without one the same name and phone) are one student.
ImportCheck check_import(const SheetRows& sheet, const ColumnMapping& mapping, const RegisterState& state,
                         bool add_missing_subjects);

// A whole number written in the cell (spaces around it, full-width digits, a sign
// and a zero fraction allowed: "12", "-3", "12.0"); none otherwise.
std::optional<int64_t> whole_number_in(std::string_view cell);

}  // namespace qinghe
