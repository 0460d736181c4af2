#pragma once
// The record work of the query window: reading 打卡.edb and 充值.edb for the three
// tabs. Each call opens its file, reads it once from the first record in file order,
// and closes it before it returns; nothing here writes.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/core/datetime.h"
#include "store/record_store.h"

namespace qinghe {

// The searches of the two record tabs. Number: 学号 equal within 1e-7; name: the
// keyword, as typed, occurs in 姓名; days: the record's day lies within
// [first_day, last_day], times of day dropped.
Filter number_filter(double number);
Filter name_filter(const std::string& keyword);
Filter days_filter(std::string_view date_field, DateTime first_day, DateTime last_day);

// The display texts of one listed record, in the list's column order after "序号".
using RecordCells = std::span<const std::string_view>;
using RecordSink = std::function<void(RecordCells cells)>;

enum class RecordScan { NoFile, Read };

// Check-ins: 学号, 姓名, 性别, 学科, 打卡.
RecordScan list_check_ins(const Filter& filter, const RecordSink& sink);
// Recharges: 学号, 姓名, 性别, 学科, 课时, 时间.
RecordScan list_recharges(const Filter& filter, const RecordSink& sink);

// One row of the balance list: the hours a student recharged and used in a subject,
// summed in 64 bits (one recharge alone may book 2147483647 hours), truncated toward
// zero after every addition.
struct BalanceGroup {
    int32_t number = 0;
    std::string name;
    std::string sex;
    std::string subject;
    int64_t hours = 0;
    int64_t used = 0;
    bool operator==(const BalanceGroup&) const = default;
};

// Folds recharge records into groups of (subject, student number), in the order of
// each group's first record. A record joins the first group of the same subject whose
// number is within 1e-7 of its 学号; otherwise it starts a group numbered with its
// 学号 truncated. A hash finds that group, so folding costs the same for any number
// of groups.
class BalanceFolder {
public:
    void fold(double number, const std::string& name, const std::string& sex, const std::string& subject,
              double hours, double used);
    const std::vector<BalanceGroup>& groups() const { return groups_; }
    std::vector<BalanceGroup> take() { return std::move(groups_); }

private:
    struct Key {
        int32_t subject;  // index into subjects_
        int32_t number;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<uint64_t>()((static_cast<uint64_t>(static_cast<uint32_t>(k.subject)) << 32) |
                                         static_cast<uint32_t>(k.number));
        }
    };
    std::vector<BalanceGroup> groups_;
    std::unordered_map<std::string, int32_t> subjects_;
    std::unordered_map<Key, size_t, KeyHash> first_group_;
};

// The groups of every recharge of exactly that subject; nothing when 充值.edb cannot
// be opened. `progress`, when given, is called for every record read.
using Progress = std::function<void()>;
std::optional<std::vector<BalanceGroup>> balances_of_subject(const std::string& subject,
                                                             const Progress& progress = {});
// The groups of every recharge whose 学号 text or 姓名 contains the keyword as typed.
std::optional<std::vector<BalanceGroup>> balances_of_keyword(const std::string& keyword,
                                                             const Progress& progress = {});

}  // namespace qinghe
