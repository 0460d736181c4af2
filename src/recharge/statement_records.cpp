#include "recharge/statement_records.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "store/core/ledger.h"
#include "store/core/records.h"
#include "store/core/text_forms.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

struct Booking {
    DateTime at{};
    int64_t id = 0;
    bool recharge = false;
    std::string subject;
    double hours = 0;  // what a recharge booked; a check-in takes one
};

// A line of one subject's history, with the subject's balance after it.
struct Line {
    DateTime at{};
    std::string date;
    std::string what;
    int64_t change = 0;
    int64_t balance = 0;
    std::string reason;
};

struct SubjectHistory {
    std::string subject;
    int64_t start = 0;  // the balance before its first line
    std::vector<Line> lines;
};

std::string day_text(DateTime t) {
    const CivilTime c = to_civil(t);
    return std::to_string(c.year) + "年" + std::to_string(c.month) + "月" + std::to_string(c.day) + "日";
}

std::string moment_text(DateTime t) {
    const CivilTime c = to_civil(t);
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", c.hour % 100, c.minute % 100);
    return day_text(t) + " " + clock;
}

std::string signed_text(int64_t n) { return (n > 0 ? "+" : "") + number_to_text(n); }

// Every booking of the student in one file, in file order.
bool read_bookings(const RecordLayout& layout, double number, std::vector<Booking>& bookings) {
    RecordStore store;
    if (!store.open_file(std::string(layout.file_name))) return false;
    const bool recharge = &layout == &kRechargeLayout;
    if (recharge) store.fetch_only({field::学号, field::时间, field::学科, field::课时});
    else store.fetch_only({field::学号, field::学科, field::打卡});
    const Filter of_student{Condition::number_equals(std::string(field::学号), number)};
    while (store.find_next(of_student)) {
        Booking b;
        b.recharge = recharge;
        b.id = store.record_id();
        b.at = store.read_datetime(recharge ? field::时间 : field::打卡);
        b.subject = store.read_text(field::学科);
        b.hours = recharge ? store.read_number(field::课时) : 1;
        bookings.push_back(std::move(b));
        if (!store.skip()) break;
    }
    store.close_file();
    return !store.read_failed();
}

bool moves_hours(LedgerAction action) {
    switch (action) {
        case LedgerAction::Recharge:
        case LedgerAction::CheckIn:
        case LedgerAction::UndoCheckIn:
        case LedgerAction::CorrectRecharge:
        case LedgerAction::OpeningBalance: return true;
        default: return false;
    }
}

std::string line_text(LedgerAction action) {
    switch (action) {
        case LedgerAction::CheckIn: return "上课打卡";
        case LedgerAction::Recharge: return "充值";
        default: return std::string(ledger_action_text(action));
    }
}

// The student's ledger entries that move hours, in the order they were written. A
// factory reset emptied the records and lets numbers be given anew, so what came
// before the last one is another school's history: its entry carries no student
// (学号 0) and is found with the other entries of number 0, through the index.
bool read_entries(double number, std::vector<LedgerEntry>& entries) {
    RecordStore store;
    if (!store.open_file(std::string(kLedgerLayout.file_name))) return false;
    std::vector<std::pair<int64_t, LedgerEntry>> found;
    int64_t reset = 0;
    const bool no_number = numbers_equal(number, 0);
    for (const double n : {number, 0.0}) {
        if (n == 0 && no_number) break;  // the first pass has read them
        const bool students = n == number;
        store.go_first();
        const Filter of_number{Condition::number_equals(std::string(field::学号), n)};
        for (; store.find_next(of_number); store.skip()) {
            LedgerEntry e = LedgerEntry::read(store);
            if (e.动作 == LedgerAction::FactoryReset) reset = std::max(reset, store.record_id());
            else if (students && moves_hours(e.动作)) found.emplace_back(store.record_id(), std::move(e));
        }
    }
    store.close_file();
    if (store.read_failed()) return false;
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [id, e] : found)
        if (id > reset) entries.push_back(std::move(e));
    return true;
}

// One subject's lines: the records before its first ledger entry, then the entries.
//
// The records are read as they stand today, but a correction or undo written later
// into the ledger has already changed them: the corrected recharge holds its new
// hours, the undone check-in is gone. Counting both the changed record and the
// entry's line would count the correction twice, and the balance would not meet the
// ledger's at its first entry. So the records are put back as the ledger found them:
// a corrected recharge shows the hours it was booked with (today's less the entries'
// changes to it), and the entry shows the correction with its reason. An undone
// check-in cannot be dated again (its record, and its moment with it, are gone): it
// shows as a check-in made before the ledger began, just before the first entry, so
// that the undo's line gives back an hour that was taken on the page.
SubjectHistory subject_history(const std::string& subject, const std::vector<Booking>& bookings,
                               const std::vector<LedgerEntry>& all_entries) {
    SubjectHistory history;
    history.subject = subject;
    std::vector<const LedgerEntry*> entries;
    for (const LedgerEntry& e : all_entries)
        if (e.学科 == subject) entries.push_back(&e);
    const bool ledger = !entries.empty();
    const DateTime seam = ledger ? entries.front()->时间 : DateTime{};

    for (const Booking& b : bookings) {
        if (b.subject != subject || (ledger && !(b.at < seam))) continue;
        double hours = b.hours;
        if (b.recharge)
            for (const LedgerEntry* e : entries)
                if (e->动作 == LedgerAction::CorrectRecharge && e->充值记录 == b.id) hours -= e->课时;
        history.lines.push_back({b.at, moment_text(b.at), b.recharge ? "充值" : "上课打卡",
                                 b.recharge ? number_to_int64(hours) : -1, 0, {}});
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const LedgerEntry& undo = *entries[i];
        if (undo.动作 != LedgerAction::UndoCheckIn) continue;
        const bool checked_in_since = std::any_of(entries.begin(), entries.begin() + static_cast<ptrdiff_t>(i),
                                                  [&](const LedgerEntry* e) {
                                                      return e->动作 == LedgerAction::CheckIn &&
                                                             e->打卡记录 == undo.打卡记录;
                                                  });
        if (!checked_in_since)
            history.lines.push_back({seam, moment_text(seam) + " 之前", "上课打卡", -number_to_int64(undo.课时), 0, {}});
    }

    // Anchored at the ledger's balance before its first entry; without a ledger, from none.
    int64_t records_change = 0;
    for (const Line& l : history.lines) records_change += l.change;
    history.start = ledger ? number_to_int64(entries.front()->余额) - number_to_int64(entries.front()->课时) - records_change
                           : 0;
    int64_t balance = history.start;
    for (Line& l : history.lines) l.balance = balance += l.change;

    for (const LedgerEntry* e : entries)
        history.lines.push_back({e->时间, moment_text(e->时间), line_text(e->动作), number_to_int64(e->课时),
                                 number_to_int64(e->余额), e->原因});
    return history;
}

StatementPage make_page(const StatementRequest& request, const std::vector<const SubjectHistory*>& histories,
                        const std::string& subject_line) {
    StatementPage page;
    const DateTime first = date_part(request.first_day);
    const DateTime last = date_part(request.last_day);
    if (!request.school.empty()) page.heading.push_back(request.school);
    page.heading.push_back("学生课时单");
    page.heading.push_back("学生：" + request.name + "（学号 " + number_to_text(number_to_int(request.number)) + "）");
    page.heading.push_back("学科：" + subject_line);
    page.heading.push_back("期间：" + day_text(first) + " 至 " + day_text(last));

    // The subjects' lines merged by time, each subject's in its own order; the page's
    // balance is the sum of the subjects' balances after each line.
    std::vector<int64_t> balances;
    std::vector<size_t> next(histories.size(), 0);
    for (const SubjectHistory* h : histories) balances.push_back(h->start);
    const auto total = [&] {
        int64_t sum = 0;
        for (int64_t b : balances) sum += b;
        return sum;
    };
    bool opened = false;
    for (;;) {
        size_t pick = histories.size();
        for (size_t i = 0; i < histories.size(); ++i)
            if (next[i] < histories[i]->lines.size() &&
                (pick == histories.size() || histories[i]->lines[next[i]].at < histories[pick]->lines[next[pick]].at))
                pick = i;
        if (pick == histories.size()) break;
        const Line& l = histories[pick]->lines[next[pick]++];
        const DateTime day = date_part(l.at);
        if (day > last) break;
        if (day >= first && !opened) {
            page.opening_hours = total();
            opened = true;
        }
        balances[pick] = l.balance;
        if (day < first) continue;
        page.lines.push_back({l.date, l.what, histories[pick]->subject, signed_text(l.change),
                              number_to_text(total()), l.reason});
    }
    if (!opened) page.opening_hours = total();
    page.closing_hours = total();
    page.opening = "期初余额：" + number_to_text(page.opening_hours) + " 课时";
    page.closing = "期末余额：" + number_to_text(page.closing_hours) + " 课时";
    page.printed = "打印日期：" + day_text(request.printed);
    return page;
}

}  // namespace

StatementLine statement_titles() { return {"日期", "项目", "学科", "课时", "余额", "说明"}; }

std::optional<std::vector<StatementPage>> read_statement(const StatementRequest& request, std::string* missing_file) {
    std::vector<Booking> bookings;
    for (const RecordLayout* layout : {&kRechargeLayout, &kCheckInLayout}) {
        if (!read_bookings(*layout, request.number, bookings)) {
            if (missing_file) *missing_file = std::string(layout->file_name);
            return std::nullopt;
        }
    }
    std::vector<LedgerEntry> entries;
    if (!read_entries(request.number, entries)) {
        if (missing_file) *missing_file = std::string(kLedgerLayout.file_name);
        return std::nullopt;
    }
    // Recharges were read first, so a stable sort by moment keeps file order and puts
    // a recharge before a check-in of the same second.
    std::stable_sort(bookings.begin(), bookings.end(), [](const Booking& a, const Booking& b) { return a.at < b.at; });

    std::vector<std::string> subjects;
    const auto add_subject = [&](const std::string& s) {
        if (std::find(subjects.begin(), subjects.end(), s) == subjects.end()) subjects.push_back(s);
    };
    for (const Booking& b : bookings) add_subject(b.subject);
    for (const LedgerEntry& e : entries) add_subject(e.学科);
    std::vector<SubjectHistory> histories;
    for (const std::string& s : subjects) histories.push_back(subject_history(s, bookings, entries));
    // In the order of their first line.
    std::stable_sort(histories.begin(), histories.end(), [](const SubjectHistory& a, const SubjectHistory& b) {
        if (a.lines.empty() || b.lines.empty()) return !a.lines.empty() && b.lines.empty();
        return a.lines.front().at < b.lines.front().at;
    });

    std::vector<StatementPage> pages;
    if (!request.page_per_subject || histories.empty()) {
        std::vector<const SubjectHistory*> all;
        for (const SubjectHistory& h : histories) all.push_back(&h);
        pages.push_back(make_page(request, all, request.page_per_subject ? std::string() : "全部学科"));
        return pages;
    }
    for (const SubjectHistory& h : histories) pages.push_back(make_page(request, {&h}, h.subject));
    return pages;
}

}  // namespace qinghe
