// "课时预警": every student and subject with the desk's low-hours limit or fewer hours
// left, fewest first, with the last check-in and the last recharge.
#include <QLabel>

#include "query/busy_cursor.h"
#include "query/glance_records.h"
#include "query/query_window.h"
#include "store/core/layouts.h"
#include "store/core/text_forms.h"
#include "store/desk_preferences.h"
#include "ui/dialogs.h"
#include "ui/low_hours.h"
#include "ui/missing_file.h"
#include "ui/report_list.h"
#include "ui/report_rows.h"

namespace qinghe {

// The limit is read on every click, so a change made in system settings applies at the next press.
void QueryWindow::low_hours_clicked() {
    const int limit = read_desk_preferences().low_hours;
    // Cleared first, so a switched-off limit or a missing file leaves an empty list rather than
    // old rows.
    超级列表框预警->clear_rows();
    if (limit <= 0) {
        标签预警->setText(QString::fromUtf8("课时不足提醒已关闭（在“系统设置”中设定）"));
        return;
    }
    标签预警->setText(QString::fromUtf8("剩余课时不多于 %1 课时的学生和学科，剩余最少的在前").arg(limit));
    std::vector<LowHoursRow> found;
    BusyCursor busy;
    const LowHoursScan scan = read_low_hours(limit, found);
    // The cursor is removed before any missing-file dialog, so the dialog gets the normal one.
    busy.end();
    if (scan == LowHoursScan::NoRechargeFile) {
        show_missing_file(context().dialogs, kRechargeLayout);
        return;
    }
    if (scan == LowHoursScan::NoCheckInFile) {
        show_missing_file(context().dialogs, kCheckInLayout);
        return;
    }
    ReportRows rows;
    // Counted from 1 for the shown 序号 column.
    int32_t position = 0;
    for (const LowHoursRow& r : found) {
        const std::string shown_position = number_to_text(++position);
        const std::string number = number_to_text(r.number);
        const std::string left = number_to_text(r.left);
        const std::string check_in = r.last_check_in ? datetime_to_text(*r.last_check_in) : std::string();
        const std::string recharge = r.last_recharge ? datetime_to_text(*r.last_recharge) : std::string();
        rows.add_row({shown_position, number, r.name, r.subject, left, check_in, recharge});
    }
    超级列表框预警->set_rows(std::move(rows));
    // One row was added per entry of found, in order, so row i of the list is found[i]; each gets
    // the warning colour and a tooltip of its hours left.
    for (int row = 0; row < 超级列表框预警->row_count(); ++row)
        超级列表框预警->mark_row(row, low_hours_colour(), hours_left_tooltip(found[static_cast<size_t>(row)].left));
}

}  // namespace qinghe
