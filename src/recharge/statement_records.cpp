#include "recharge/statement_records.h"

#include <algorithm>
#include <cstdio>

#include "store/core/records.h"
#include "store/core/text_forms.h"
#include "store/record_store.h"

namespace qinghe {
namespace {

struct Booking {
    DateTime at{};
    bool recharge = false;
    std::string subject;
    double hours = 0;  // what a recharge booked; a check-in takes one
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
        b.at = store.read_datetime(recharge ? field::时间 : field::打卡);
        b.subject = store.read_text(field::学科);
        b.hours = recharge ? store.read_number(field::课时) : 1;
        bookings.push_back(std::move(b));
        if (!store.skip()) break;
    }
    store.close_file();
    return !store.read_failed();
}

}  // namespace

StatementLine statement_titles() { return {"日期", "项目", "学科", "课时", "余额"}; }

std::optional<std::vector<StatementPage>> read_statement(const StatementRequest& request, std::string* missing_file) {
    std::vector<Booking> bookings;
    for (const RecordLayout* layout : {&kRechargeLayout, &kCheckInLayout}) {
        if (!read_bookings(*layout, request.number, bookings)) {
            if (missing_file) *missing_file = std::string(layout->file_name);
            return std::nullopt;
        }
    }
    // Recharges were read first, so a stable sort by moment keeps file order and puts
    // a recharge before a check-in of the same second.
    std::stable_sort(bookings.begin(), bookings.end(), [](const Booking& a, const Booking& b) { return a.at < b.at; });

    std::vector<std::string> subjects;
    if (request.page_per_subject) {
        // In the order of their first recharge, then of their first check-in.
        for (const bool recharges : {true, false})
            for (const Booking& b : bookings)
                if (b.recharge == recharges && std::find(subjects.begin(), subjects.end(), b.subject) == subjects.end())
                    subjects.push_back(b.subject);
        if (subjects.empty()) subjects.emplace_back();
    } else {
        subjects.emplace_back();  // one page for all
    }

    const DateTime first = date_part(request.first_day);
    const DateTime last = date_part(request.last_day);
    std::vector<StatementPage> pages;
    for (const std::string& subject : subjects) {
        const bool all = !request.page_per_subject;
        StatementPage page;
        if (!request.school.empty()) page.heading.push_back(request.school);
        page.heading.push_back("学生课时单");
        page.heading.push_back("学生：" + request.name + "（学号 " + number_to_text(number_to_int(request.number)) + "）");
        page.heading.push_back("学科：" + (all ? std::string("全部学科") : subject));
        page.heading.push_back("期间：" + day_text(first) + " 至 " + day_text(last));
        int64_t balance = 0;
        bool opened = false;
        for (const Booking& b : bookings) {
            if (!all && b.subject != subject) continue;
            const DateTime day = date_part(b.at);
            if (day > last) break;
            if (day >= first && !opened) {
                page.opening_hours = balance;
                opened = true;
            }
            const double change = b.recharge ? b.hours : -1.0;
            balance = number_to_int64(static_cast<double>(balance) + change);
            if (day < first) continue;
            page.lines.push_back({moment_text(b.at), b.recharge ? "充值" : "上课打卡", b.subject,
                                  b.recharge ? signed_text(number_to_int64(b.hours)) : "-1", number_to_text(balance)});
        }
        if (!opened) page.opening_hours = balance;
        page.closing_hours = balance;
        page.opening = "期初余额：" + number_to_text(page.opening_hours) + " 课时";
        page.closing = "期末余额：" + number_to_text(page.closing_hours) + " 课时";
        page.printed = "打印日期：" + day_text(request.printed);
        pages.push_back(std::move(page));
    }
    return pages;
}

}  // namespace qinghe
