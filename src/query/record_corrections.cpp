// Putting a listed record right: "撤销打卡…" on a check-in row, "更正充值…" on a
// recharge row. The row's own cells find its record; the list is searched again after.
#include <QMenu>

#include "query/query_window.h"
#include "store/corrections.h"
#include "store/core/records.h"
#include "ui/clock.h"
#include "ui/correction_boxes.h"
#include "ui/dialogs.h"
#include "ui/excel_export.h"
#include "ui/report_list.h"

namespace qinghe {
namespace {

// Columns of the two record lists.
constexpr int kNumber = 1;
// These indexes must follow the add_column order in the layout; a reordered column would make a
// correction look up the wrong record.
constexpr int kSubject = 4;
constexpr int kCheckInTime = 5;
constexpr int kRechargeHours = 5;
constexpr int kRechargeTime = 6;

// Reads a cell back as text; the corrections convert it to a number or a time as needed.
std::string cell(const ReportList* list, int row, int column) { return list->cell(row, column).toStdString(); }

// An entry of the list's context menu, below "导出Excel…" (the list has its export already).
QAction* add_row_action(ReportList* list, AppContext& context, ExportedList which, const char* text,
                        const char* name) {
    // The action is appended to the menu of what enable_excel_export returns for this list, so it
    // appears after the export entry.
    QAction* action = enable_excel_export(list, context, which)->menu()->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::fromUtf8(name));
    return action;
}

}  // namespace

// Each list gets one row action, and its handler reads the list's selected row when it is
// triggered.
void QueryWindow::add_correction_actions() {
    QAction* undo = add_row_action(超级列表框打卡, context(), ExportedList::CheckIns, "撤销打卡…", "撤销打卡");
    connect(undo, &QAction::triggered, this, &QueryWindow::undo_check_in_clicked);
    QAction* correct = add_row_action(超级列表框充值, context(), ExportedList::Recharges, "更正充值…", "更正充值");
    connect(correct, &QAction::triggered, this, &QueryWindow::correct_recharge_clicked);
}

// The steps run in order: selected row, record lookup, reason, undo. Each early return leaves the
// record and the list unchanged.
void QueryWindow::undo_check_in_clicked() {
    Dialogs& dialogs = context().dialogs;
    const int row = 超级列表框打卡->selected_row();
    if (row < 0) {
        dialogs.warning(QString::fromUtf8("请选择要撤销的打卡记录！"));
        return;
    }
    // The record is found from the row's shown number, subject and time text, converted back to
    // values. The fourth argument is passed as false.
    const auto id = find_check_in_id(text_to_number(cell(超级列表框打卡, row, kNumber)),
                                     cell(超级列表框打卡, row, kSubject),
                                     text_to_datetime(cell(超级列表框打卡, row, kCheckInTime)), false);
    if (!id) {
        // A row whose record cannot be found gets the NotFound message, with no success or failure
        // text.
        tell_correction(dialogs, {Correction::NotFound}, "", "");
        return;
    }
    const std::optional<std::string> reason = ask_correction_reason(dialogs, QString::fromUtf8("撤销打卡"));
    // Cancelling the reason dialog stops the undo before anything is written.
    if (!reason) return;
    // The list is searched again only if tell_correction reports success and a previous check-in
    // search is remembered. Otherwise the rows stay as shown.
    if (tell_correction(dialogs, undo_check_in(*id, *reason, context().clock.now()), "已撤销打卡，课时已退回！",
                        "撤销打卡失败！") &&
        last_check_in_filter_)
        show_check_ins(*last_check_in_filter_);
}

void QueryWindow::correct_recharge_clicked() {
    Dialogs& dialogs = context().dialogs;
    const int row = 超级列表框充值->selected_row();
    if (row < 0) {
        dialogs.warning(QString::fromUtf8("请选择要更正的充值记录！"));
        return;
    }
    // The shown hours serve twice: as part of the record lookup and as the text the input box
    // starts with.
    const std::string hours_text = cell(超级列表框充值, row, kRechargeHours);
    const auto id = find_recharge_id(text_to_number(cell(超级列表框充值, row, kNumber)),
                                     cell(超级列表框充值, row, kSubject),
                                     text_to_datetime(cell(超级列表框充值, row, kRechargeTime)),
                                     text_to_number(hours_text));
    if (!id) {
        tell_correction(dialogs, {Correction::NotFound}, "", "");
        return;
    }
    InputRequest request;
    request.title = QString::fromUtf8("更正充值");
    request.prompt = QString::fromUtf8("更正后的课时（不少于已用的课时，0 为作废）：");
    request.initial_text = QString::fromStdString(hours_text);
    // A cancelled input returns no value, and the method stops.
    const std::optional<QString> typed = dialogs.input(request);
    if (!typed) return;
    // The typed text is passed through fold_full_width and remove_spaces before it is checked.
    const std::string hours = remove_spaces(fold_full_width(typed->toStdString()));
    // Only plain digits pass: "0" is accepted, while "", "-1" and "2.5" are refused.
    if (hours.empty() || hours.find_first_not_of("0123456789") != std::string::npos) {
        dialogs.warning(QString::fromUtf8("请输入更正后的课时数！"));
        return;
    }
    const std::optional<std::string> reason = ask_correction_reason(dialogs, QString::fromUtf8("更正充值"));
    if (!reason) return;
    // The hours are converted only here, after the check, so text_to_number sees digits only.
    if (tell_correction(dialogs, correct_recharge(*id, text_to_number(hours), *reason, context().clock.now()),
                        "充值已更正！", "更正充值失败！") &&
        last_recharge_filter_)
        show_recharges(*last_recharge_filter_);
}

}  // namespace qinghe
