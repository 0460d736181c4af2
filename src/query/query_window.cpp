/*
 * Builds and opens the read-only query window. The constructor first calls build_layout, since
 * every other step uses the widgets it creates. It then sets the date pickers and the year box to
 * today and wires the buttons, the Enter key of the search boxes and the tab switch to their
 * handlers. Finally it turns on Excel export for the four lists and adds the correction entries.
 * After the window is created, created() places it and fills both subject pickers.
 */
#include "query/query_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include "ui/clock.h"
#include "ui/excel_export.h"
#include "ui/widgets.h"

namespace qinghe {

QueryWindow::QueryWindow(AppContext& context) : FeatureWindow(context, Feature::Query, "QueryWindow") {
    build_layout();
    // The four date pickers start on the current date.
    const CivilTime today = to_civil(context.clock.now());
    // QDate takes the civil year, month and day directly; the pickers' range of years 100 to 9999
    // comes from the layout.
    const QDate date(today.year, today.month, today.day);
    for (QDateEdit* picker : {日期框1, 日期框2, 日期框3, 日期框4}) picker->setDate(date);
    // The year box's range of 100 to 9999, set in the layout, matches the date pickers.
    数值框年份->setValue(today.year);
    connect_handlers();
    enable_excel_export(超级列表框打卡, context, ExportedList::CheckIns);
    enable_excel_export(超级列表框充值, context, ExportedList::Recharges);
    enable_excel_export(超级列表框学科, context, ExportedList::Balances);
    enable_excel_export(超级列表框预警, context, ExportedList::LowHours);
    // This runs after the exports above, so the correction entries are appended to the same
    // context menus below the export entry.
    add_correction_actions();
}

void QueryWindow::created() {
    place_under_main();
    fill_subject_picker();
}

void QueryWindow::fill_subject_picker() {
    // The qualified name reaches the namespace function; an unqualified call here would find this
    // zero-argument member first and fail with two arguments.
    qinghe::fill_subject_picker(组合框学科查询, context().dialogs);
    // The chart's subject box is refilled each time the query subjects are.
    fill_chart_subjects();
}

void QueryWindow::connect_handlers() {
    connect(按钮打卡学号, &QPushButton::clicked, this, &QueryWindow::check_in_number_clicked);
    connect(按钮打卡姓名, &QPushButton::clicked, this, &QueryWindow::check_in_name_clicked);
    connect(按钮打卡时间, &QPushButton::clicked, this, &QueryWindow::check_in_days_clicked);
    connect(按钮充值学号, &QPushButton::clicked, this, &QueryWindow::recharge_number_clicked);
    connect(按钮充值姓名, &QPushButton::clicked, this, &QueryWindow::recharge_name_clicked);
    connect(按钮充值时间, &QPushButton::clicked, this, &QueryWindow::recharge_days_clicked);
    connect(按钮学科查询, &QPushButton::clicked, this, &QueryWindow::subject_clicked);
    connect(按钮学科姓名, &QPushButton::clicked, this, &QueryWindow::keyword_clicked);
    connect(按钮预警刷新, &QPushButton::clicked, this, &QueryWindow::low_hours_clicked);
    // The warning list is what the tab is opened for: it is read each time it is shown.
    connect(选择夹1, &QTabWidget::currentChanged, this, [this](int tab) {
        // The tab's widget is the TabPage wrapper, not 课时预警页 itself, which is its child canvas; so
        // the test asks whether the page contains the canvas.
        if (选择夹1->widget(tab)->isAncestorOf(课时预警页)) low_hours_clicked();
    });
    connect(按钮统计, &QPushButton::clicked, this, &QueryWindow::chart_clicked);
    connect(按钮导出图片, &QPushButton::clicked, this, &QueryWindow::export_chart_clicked);
    // Only the typed searches get Enter; the date searches have no text box.
    click_on_enter(编辑框学号, 按钮打卡学号);
    click_on_enter(编辑框姓名, 按钮打卡姓名);
    click_on_enter(编辑框充值学号, 按钮充值学号);
    click_on_enter(编辑框充值姓名, 按钮充值姓名);
    click_on_enter(编辑框学科姓名, 按钮学科姓名);
}

}  // namespace qinghe
