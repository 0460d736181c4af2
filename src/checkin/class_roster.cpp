// The class roster of CheckInWindow: built from 充值.edb when the class starts, marked
// from 打卡.edb, and counted.
#include <QComboBox>
#include <QLabel>

#include "checkin/checkin_records.h"
#include "checkin/checkin_window.h"
#include "store/core/layouts.h"
#include "store/core/text_forms.h"
#include "store/desk_preferences.h"
#include "ui/dialogs.h"
#include "ui/low_hours.h"
#include "ui/missing_file.h"
#include "ui/report_list.h"

namespace qinghe {
namespace {

int caption_count(const QLabel* label) { return static_cast<int>(text_to_number(label->text().toStdString())); }

}  // namespace

void CheckInWindow::start_class_clicked() {
    const int picked = 组合框学科->currentIndex();
    if (picked < 0) {
        context().dialogs.warning(QString::fromUtf8("请选择需要上课的学科！"));
        return;
    }
    const QString subject = 组合框学科->itemText(picked);
    // Who checked in today stays listed though his last hour is spent, or a rebuild
    // would drop him from the day's counts. Without 打卡.edb nobody is kept; the
    // status refresh below says the file is missing. A server that cannot be reached
    // is not a missing file: the roster shown stays as it was, counters and all.
    const DateTime today = text_to_datetime(标签时间->text().toStdString());
    const auto checked_in = read_checked_in_today(subject.toStdString(), today);
    if (!checked_in && failed_on_server()) {
        show_missing_file(context().dialogs, kCheckInLayout);
        return;
    }
    const auto roster = read_roster(subject.toStdString(), checked_in.value_or(std::vector<CheckedIn>{}));
    if (!roster) {
        if (!failed_on_server()) 超级列表框上课->clear_rows();
        show_missing_file(context().dialogs, kRechargeLayout);
        return;
    }
    std::vector<QStringList> rows;
    rows.reserve(roster->size());
    for (const RosterEntry& entry : *roster) {
        rows.push_back({QString::number(rows.size() + 1), QString::number(entry.学号),
                        QString::fromStdString(entry.姓名), QString::fromStdString(entry.性别), subject, QString(),
                        QString()});
    }
    超级列表框上课->set_rows(std::move(rows));
    const int limit = read_desk_preferences().low_hours;
    for (size_t row = 0; row < roster->size(); ++row) {
        const int64_t left = (*roster)[row].剩余;
        if (hours_are_low(left, limit))
            超级列表框上课->mark_row(static_cast<int>(row), low_hours_colour(), hours_left_tooltip(left));
    }
    update_roster_counters();
    refresh_roster_status();
    // The queue comes next: a scanned or typed number goes to the roster.
    超级列表框上课->setFocus(Qt::OtherFocusReason);
}

// Each row is tested against its own subject, the one the roster was built for: a
// picker changed since then must not leave a checked-in student unmarked, or a
// second double-click would check him in and charge him again.
void CheckInWindow::refresh_roster_status() {
    const int count = 超级列表框上课->row_count();
    std::vector<RosterKey> keys;
    keys.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        keys.push_back({text_to_number(超级列表框上课->cell(row, kNumber).toStdString()),
                        超级列表框上课->cell(row, kSubject).toStdString()});
    }
    const DateTime today = text_to_datetime(标签时间->text().toStdString());
    const auto times = read_check_in_times(keys, today);
    if (!times) {
        show_missing_file(context().dialogs, kCheckInLayout);
        return;
    }
    for (int row = 0; row < count; ++row) {
        const std::optional<DateTime>& at = (*times)[static_cast<size_t>(row)];
        if (!at) continue;
        超级列表框上课->set_cell(row, kStatus, QString::fromUtf8("已打卡"));
        超级列表框上课->set_cell(row, kTime, QString::fromStdString(datetime_to_text(*at)));
    }
    update_roster_counters();
}

// The labels are the counters: their captions are read back and written again.
void CheckInWindow::update_roster_counters() {
    const int rows = 超级列表框上课->row_count();
    int checked_in = 0;
    for (int row = 0; row < rows; ++row)
        if (!超级列表框上课->cell(row, kStatus).isEmpty()) ++checked_in;
    标签总数->setText(QString::fromStdString(number_to_text(rows)));
    标签已打卡->setText(QString::fromStdString(number_to_text(checked_in)));
    标签未打卡->setText(
        QString::fromStdString(number_to_text(caption_count(标签总数) - caption_count(标签已打卡))));
}

}  // namespace qinghe
