// Booking a recharge: the shown student, the chosen subject and the typed hours become
// a new record of 充值.edb stamped with the clock label's time.
#include <QComboBox>
#include <QLabel>

#include "recharge/hours_box.h"
#include "recharge/recharge_records.h"
#include "recharge/recharge_window.h"
#include "store/core/layouts.h"
#include "store/core/text_forms.h"
#include "ui/correction_boxes.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"
#include "ui/report_list.h"
#include "ui/write_failure.h"

namespace qinghe {

bool RechargeWindow::hours_confirmed(int32_t hours) {
    // Both filled in one pass: a name holding "%2" stays as it is.
    const QString name = 标签姓名->text();
    if (hours < 0)
        return context().dialogs.confirm(
            QString::fromUtf8("将为 %1 减少 %2 课时，确定吗？").arg(name, QString::number(-int64_t{hours})));
    if (hours > kHoursAskedAbout)
        return context().dialogs.confirm(
            QString::fromUtf8("将为 %1 充值 %2 课时，确定吗？").arg(name, QString::number(hours)));
    return true;
}

void RechargeWindow::add_recharge() {
    Dialogs& dialogs = context().dialogs;
    // The recharge goes to the shown student, the one of the selected row. A row whose
    // student was deleted, selected before any other, names no student, and a record
    // for no student would be booked as a success.
    if (超级列表框学生->selected_row() < 0 || 标签学号->text().isEmpty()) {
        dialogs.warning(QString::fromUtf8("请选择要充值的学生信息！"));
        return;
    }
    if (组合框学科->currentIndex() < 0) {
        dialogs.warning(QString::fromUtf8("请选择要充值的学科！"));
        return;
    }
    const QString hours_text = 编辑框课时->text();
    if (hours_text.isEmpty()) {
        dialogs.warning(QString::fromUtf8("请输入要充值的课时数！"));
        return;
    }
    // Pasted text need not be a number, and 0 hours books nothing.
    const std::optional<int32_t> hours = recharge_hours(hours_text.toStdString());
    if (!hours) {
        dialogs.warning(QString::fromUtf8("请输入有效的课时数！"));
        return;
    }
    // Taking hours back, and a recharge far beyond any course, are asked about first:
    // a slip of the finger would otherwise be booked at once.
    if (!hours_confirmed(*hours)) return;
    // Hours taken back are a correction: the ledger keeps why.
    std::string reason;
    if (*hours < 0) {
        const std::optional<std::string> given = ask_correction_reason(dialogs, QString::fromUtf8("减少课时"));
        if (!given) return;
        reason = *given;
    }

    RechargeRecord record;
    record.学号 = text_to_number(标签学号->text().toStdString());
    record.姓名 = 标签姓名->text().toStdString();
    record.性别 = 标签性别->text().toStdString();
    record.时间 = text_to_datetime(标签时间->text().toStdString());
    record.学科 = 组合框学科->itemText(组合框学科->currentIndex()).toStdString();
    record.课时 = *hours;
    record.已用 = 0;

    switch (add_recharge_record(record, reason)) {
        case RechargeAdd::NoFile:
            show_missing_file(dialogs, kRechargeLayout);
            return;
        case RechargeAdd::NoLedgerFile:
            show_missing_file(dialogs, kLedgerLayout);
            return;
        case RechargeAdd::WriteFailed:
            // The inputs stay, so the same recharge can be tried again.
            dialogs.error(with_write_problem("充值失败！"));
            show_subject_balances();
            return;
        case RechargeAdd::Added:
            dialogs.information(QString::fromUtf8("充值成功！"));
            show_subject_balances();
            组合框学科->setCurrentIndex(-1);
            编辑框课时->clear();
            return;
    }
}

}  // namespace qinghe
