#pragma once
// The record work of RechargeWindow: the students it lists, the student a click
// chooses, a student's balances per subject and booking a recharge. Each call opens
// the file it needs and closes it again before it returns.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/core/records.h"

namespace qinghe {

// One row of the student list.
struct StudentRow {
    int64_t position = 0;  // the record's position in 学生.edb, from 1
    std::string number;    // 学号 as its display text
    std::string name;
    bool operator==(const StudentRow&) const = default;
};

// Every student of 学生.edb in file order; nothing when the file cannot be opened.
std::optional<std::vector<StudentRow>> read_student_rows();
// The students whose 姓名 contains the keyword (byte-exact, spaces included), with
// their positions in the file; nothing when the file cannot be opened.
std::optional<std::vector<StudentRow>> find_students_by_name(const std::string& keyword);

// The shown student as the three labels hold it.
struct ShownStudent {
    std::string number;  // 学号 as its display text
    std::string name;
    std::string sex;     // "男" or "女"
};

enum class StudentLookup { NoFile, NotFound, Found };
// The first student whose 学号 equals the number within the tolerance.
StudentLookup find_student(int32_t number, ShownStudent& found);

// One subject of a student's balance: 课时 and 已用 summed over the student's records
// of that subject. Every addition truncates toward zero; the sums are 64-bit, since a
// single recharge may book 2147483647 hours, and saturate at their bounds, so stored
// values of any size never wrap.
struct SubjectBalance {
    std::string subject;
    int64_t hours = 0;
    int64_t used = 0;
    // hours - used, saturated.
    int64_t remaining() const;
    bool operator==(const SubjectBalance&) const = default;
};

// The balances of the student whose 学号 shows as `number_text`: every record of
// 充值.edb whose 学号 has exactly that display text, grouped by exact 学科 in the
// order of first occurrence. Nothing when the file cannot be opened.
std::optional<std::vector<SubjectBalance>> read_subject_balances(const std::string& number_text);

// A step of a balance sum: the value added, truncated toward zero, saturated.
int64_t add_to_sum(int64_t sum, double value);

// The hours a recharge books, from the text of the hours box: a whole number once the
// spaces around it are dropped (full-width digits, signs and spaces read as their
// ASCII forms), neither 0 nor beyond the 32-bit range. Nothing for any other text:
// "abc" or "3--" are no number of hours, and booking 0 hours books nothing.
std::optional<int32_t> recharge_hours(std::string_view text);

enum class RechargeAdd { NoFile, WriteFailed, Added, NoLedgerFile };
// Books the recharge with its ledger entry; hours taken back (a negative 课时) are
// entered as a correction with its reason.
RechargeAdd add_recharge_record(const RechargeRecord& record, const std::string& reason = {});

// One line of "课时明细": a ledger entry of the student and subject, with the balance
// after it counted from the first entry on (the balance before the first entry is
// what the first entry's 余额 says was there before it).
struct LedgerLine {
    std::string time;     // as the clock label writes it
    std::string desk;
    std::string action;
    std::string change;   // "+10", "-1", "0"
    std::string running;  // the running balance, an integer text
    std::string reason;
};
// The lines of the student (his number as the balance list's label shows it) and
// subject, oldest first; nothing when 变更记录.edb cannot be opened.
std::optional<std::vector<LedgerLine>> read_ledger_lines(const std::string& number_text, const std::string& subject);

}  // namespace qinghe
