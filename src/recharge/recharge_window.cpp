/*
 * Builds RechargeWindow, wires it and opens it. The constructor creates the controls, then
 * connects them to the search, selection, recharge, clock and export actions. created fills the
 * student list and the subject picker and starts the one-second clock that keeps the time label
 * current, and that label's text is the time add_recharge stamps on a new record.
 */
#include "recharge/recharge_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "recharge/hours_box.h"
#include "store/core/text_forms.h"
#include "ui/clock.h"
#include "ui/excel_export.h"
#include "ui/report_list.h"
#include "ui/widgets.h"

namespace qinghe {

RechargeWindow::RechargeWindow(AppContext& context) : FeatureWindow(context, Feature::Recharge, "RechargeWindow") {
    // build_layout must run first: connect_handlers connects through the control pointers it
    // assigns, and swapping the two calls would connect through unset pointers.
    build_layout();
    connect_handlers();
}

void RechargeWindow::connect_handlers() {
    connect(按钮查询, &QPushButton::clicked, this, [this] { search_recharge_students(); });
    // The highlighted row is the student a recharge goes to, however it was reached:
    // a left click or the keyboard.
    connect(超级列表框学生, &ReportList::row_clicked, this, [this] { select_recharge_student(); });
    connect(超级列表框学生, &ReportList::row_selected_by_key, this, [this] { select_recharge_student(); });
    connect(按钮充值, &QPushButton::clicked, this, [this] { add_recharge(); });
    click_on_enter(编辑框关键字, 按钮查询);
    click_on_enter(编辑框课时, 按钮充值);
    connect(时钟1, &QTimer::timeout, this, [this] { show_time(); });
    enable_excel_export(超级列表框学生, context(), ExportedList::RechargeStudents);
    // Only the balance list's export is kept, because its menu also gets the statement entry and
    // the hours-detail action.
    ExcelExport* balances = enable_excel_export(超级列表框学科, context(), ExportedList::StudentBalances);
    QAction* statement = balances->menu()->addAction(QString::fromUtf8("打印课时单…"));
    statement->setObjectName(QStringLiteral("打印课时单"));
    connect(statement, &QAction::triggered, this, [this] { print_statement_clicked(); });
    add_hours_detail_action();
}

void RechargeWindow::created() {
    place_under_main();
    fill_recharge_student_list();
    fill_subject_picker();
    // The label's text is a recharge's time stamp, so it is never left empty.
    show_time();
    时钟1->start();
}

void RechargeWindow::fill_subject_picker() { qinghe::fill_subject_picker(组合框学科, context().dialogs); }

void RechargeWindow::show_time() {
    标签时间->setText(QString::fromStdString(datetime_to_text(context().clock.now())));
}

}  // namespace qinghe
