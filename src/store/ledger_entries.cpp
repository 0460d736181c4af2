/*
 * Writes and reads the change ledger. append_ledger_entry fills in the desk name and appends
 * inside a caller's joint edit. subject_balance sums one student's recharge rows for one subject
 * inside that same edit. read_ledger_entries scans the ledger file through a RecordStore of its
 * own.
 */
#include "store/ledger_entries.h"

#include "store/core/record_errors.h"
#include "store/record_store.h"

namespace qinghe {

bool append_ledger_entry(JointEdit& edit, LedgerEntry entry) {
    // An entry that already names a desk keeps it.
    if (entry.桌台.empty()) entry.桌台 = desk_name();
    return edit.append(kLedgerLayout, entry.values()).has_value();
}

double subject_balance(JointEdit& edit, double number, const std::string& subject) {
    double balance = 0;
    for (const JointEdit::Row& r : edit.select(kRechargeLayout, {Condition::number_equals(std::string(field::学号), number)},
                                               {field::学科, field::课时, field::已用})) {
        // Rows of other subjects add nothing. Example: rows (数学, 10, 3) and (数学, 5, 0) give 12.
        if (r.values[0].kind() != Kind::Text) fatal_kind_mismatch();
        if (r.values[0].as_text() != subject) continue;
        if (!r.values[1].is_numeric() || !r.values[2].is_numeric()) fatal_not_a_number();
        balance += r.values[1].to_number() - r.values[2].to_number();
    }
    return balance;
}

std::optional<std::vector<LedgerEntry>> read_ledger_entries(double number, const std::string& subject) {
    RecordStore store;
    // nullopt, not an empty list, so a caller can tell an unreadable ledger from one with no
    // entries.
    if (!store.open_file(std::string(kLedgerLayout.file_name))) return std::nullopt;
    std::vector<LedgerEntry> entries;
    const Filter of_student{Condition::number_equals(std::string(field::学号), number)};
    while (store.find_next(of_student)) {
        if (store.read_text(field::学科) == subject) entries.push_back(LedgerEntry::read(store));
        store.skip();
    }
    store.close_file();
    return entries;
}

}  // namespace qinghe
