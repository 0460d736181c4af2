#pragma once
// The statement of a student's class hours for the parents: every change of his hours
// in a range of days with the running balance, one page per subject or one for all.
// From the change ledger (变更记录.edb) for the time it covers, each entry that moves
// hours with the balance it states; for the time before a subject's first entry, from
// the recharges of 充值.edb and the check-ins of 打卡.edb, their balances anchored so
// that they meet the ledger's. No Qt here: the printing only draws the lines.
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
    std::string what;     // "充值", "上课打卡", "撤销打卡", "更正充值", "期初余额"
    std::string subject;
    std::string change;   // "+10" or "-1"
    std::string balance;  // the running balance after it
    std::string reason;   // why, for a correction or an import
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

// The statement's pages: one per subject the student has records or entries of (in
// the order of their first line), or one for all, whose balance is the sum over the
// subjects at each moment. Before the ledger a check-in takes one hour and a recharge
// adds its 课时; bookings of the same moment come in file order, recharges first.
// Balances are shown truncated toward zero, as every balance is. Nothing when a file
// cannot be opened (`missing_file` then names it).
std::optional<std::vector<StatementPage>> read_statement(const StatementRequest& request,
                                                         std::string* missing_file = nullptr);

}  // namespace qinghe
