// "撤销打卡…" on a roster row marked "已打卡": the check-in of that student and
// subject on the clock's day is removed and its hour given back, with a reason.
#include <QLabel>
#include <QMenu>

#include "checkin/checkin_window.h"
#include "store/corrections.h"
#include "ui/clock.h"
#include "ui/correction_boxes.h"
#include "ui/dialogs.h"
#include "ui/excel_export.h"
#include "ui/report_list.h"

namespace qinghe {

void CheckInWindow::add_undo_action() {
    QMenu* menu = enable_excel_export(超级列表框上课, context(), ExportedList::Roster)->menu();
    QAction* undo = menu->addAction(QString::fromUtf8("撤销打卡…"));
    undo->setObjectName(QString::fromUtf8("撤销打卡"));
    // Only a row that shows a check-in has one to undo.
    connect(menu, &QMenu::aboutToShow, this, [this, undo] {
        const int row = 超级列表框上课->selected_row();
        undo->setEnabled(row >= 0 && 超级列表框上课->cell(row, kStatus) == QString::fromUtf8("已打卡"));
    });
    connect(undo, &QAction::triggered, this, [this] { undo_check_in_row(超级列表框上课->selected_row()); });
}

void CheckInWindow::undo_check_in_row(int row) {
    Dialogs& dialogs = context().dialogs;
    if (row < 0 || 超级列表框上课->cell(row, kStatus) != QString::fromUtf8("已打卡")) return;
    const double number = text_to_number(超级列表框上课->cell(row, kNumber).toStdString());
    const std::string subject = 超级列表框上课->cell(row, kSubject).toStdString();
    const DateTime today = text_to_datetime(标签时间->text().toStdString());
    const std::optional<int64_t> id = find_check_in_id(number, subject, today, true);
    if (!id) {
        tell_correction(dialogs, {Correction::NotFound}, "", "");
        return;
    }
    const std::optional<std::string> reason = ask_correction_reason(dialogs, QString::fromUtf8("撤销打卡"));
    if (!reason) return;
    if (!tell_correction(dialogs, undo_check_in(*id, *reason, context().clock.now()), "已撤销打卡，课时已退回！",
                         "撤销打卡失败！"))
        return;
    // The row shows no check-in any more; the refresh marks the ones still there.
    超级列表框上课->set_cell(row, kStatus, QString());
    超级列表框上课->set_cell(row, kTime, QString());
    refresh_roster_status();
}

}  // namespace qinghe
