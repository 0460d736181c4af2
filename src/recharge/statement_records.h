#pragma once
// The statement of a student's class hours for the parents: every recharge and
// check-in in a range of days with the running balance, one page per subject or one
// for all. Built from the records alone: the recharges of 充值.edb and the check-ins
// of 打卡.edb give each booking with its date, and the balance before the range is
// what the records before it add up to. No Qt here: the printing only draws the lines.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/datetime.h"

namespace qinghe {

struct StatementRequest {
    double number = 0;        // the student's 学号
    std::string name;         // as the recharge window shows him
    std::string school;       // the school's name; empty leaves its line out
    DateTime first_day{};     // the range, whole days, both ends included
    DateTime last_day{};
    bool page_per_subject = true;
    DateTime printed{};       // when the statement is made
};

// One booking line: its columns, already in the texts the page shows.
struct StatementLine {
    std::string date;     // "2024年3月1日 09:00"
    std::string what;     // "充值" or "上课打卡"
    std::string subject;
    std::string change;   // "+10" or "-1"
    std::string balance;  // the running balance after it
    bool operator==(const StatementLine&) const = default;
};

struct StatementPage {
    std::vector<std::string> heading;  // school, title, student, subject and range
    std::string opening;               // "期初余额：… 课时"
    std::vector<StatementLine> lines;
    std::string closing;               // "期末余额：… 课时"
    std::string printed;               // "打印日期：…"
    int64_t opening_hours = 0;
    int64_t closing_hours = 0;
};

// The column titles of the booking lines.
StatementLine statement_titles();

// The statement's pages: one per subject the student has records of (in the order of
// their first record), or one for all. A check-in takes one hour, a recharge adds its
// 课时, each sum truncated toward zero as every balance is; bookings of the same
// moment come in file order, recharges first. Nothing when a file cannot be opened
// (`missing_file` then names it).
std::optional<std::vector<StatementPage>> read_statement(const StatementRequest& request,
                                                         std::string* missing_file = nullptr);

}  // namespace qinghe
