// "充值记录": recharge records by student number, by name and by a range of days,
// with the total of the hours listed.
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

#include "query/busy_cursor.h"
#include "query/numbered_rows.h"
#include "query/query_inputs.h"
#include "query/query_window.h"
#include "store/records.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"
#include "ui/report_list.h"

namespace qinghe {
namespace {

constexpr int kHoursColumn = 5;

}  // namespace

void QueryWindow::recharge_number_clicked() {
    const std::string number = remove_spaces(typed_text(编辑框充值学号));
    if (number.empty()) {
        context().dialogs.warning(QString::fromUtf8("请输入学号！"));
        return;
    }
    show_recharges(number_filter(text_to_number(number)));
}

void QueryWindow::recharge_name_clicked() {
    const std::string name = typed_text(编辑框充值姓名);
    if (remove_spaces(name).empty()) {
        context().dialogs.warning(QString::fromUtf8("请输入姓名！"));
        return;
    }
    show_recharges(name_filter(name));
}

void QueryWindow::recharge_days_clicked() {
    show_recharges(days_filter(field::时间, picker_day(日期框4), picker_day(日期框3)));
}

// Lists every recharge the filter selects, in file order, numbered from 1, and
// totals the listed hours. A missing file leaves the previous total.
void QueryWindow::show_recharges(const Filter& filter) {
    超级列表框充值->clear_rows();
    BusyCursor busy;
    NumberedRows rows(busy);
    if (list_recharges(filter, [&](RecordCells cells) { rows.add(cells); }) == RecordScan::NoFile) {
        busy.end();
        show_missing_file(context().dialogs, RechargeRecord::layout());
        return;
    }
    超级列表框充值->set_rows(rows.take());
    update_recharge_total();
    busy.end();
    if (超级列表框充值->row_count() == 0) context().dialogs.information(QString::fromUtf8("没有查到记录！"));
}

// Fractional hours are dropped row by row: 2.5 and 2.5 make 4.
void QueryWindow::update_recharge_total() { show_total(标签充值合计, column_total(超级列表框充值, kHoursColumn)); }

}  // namespace qinghe
