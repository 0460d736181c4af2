// "充值记录": recharge records by student number, by name and by a range of days,
// with the total of the hours listed.
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

#include "query/query_inputs.h"
#include "query/query_window.h"
#include "store/core/records.h"
#include "ui/report_list.h"

namespace qinghe {
namespace {

constexpr int kHoursColumn = 5;

}  // namespace

void QueryWindow::recharge_number_clicked() {
    if (const auto filter = typed_number_filter(编辑框充值学号)) show_recharges(*filter);
}

void QueryWindow::recharge_name_clicked() {
    if (const auto filter = typed_name_filter(编辑框充值姓名)) show_recharges(*filter);
}

void QueryWindow::recharge_days_clicked() {
    show_recharges(days_filter(field::时间, picker_day(日期框4), picker_day(日期框3)));
}

// A missing file leaves the previous total.
void QueryWindow::show_recharges(const Filter& filter) {
    last_recharge_filter_ = filter;
    show_records(超级列表框充值, list_recharges, filter, RechargeRecord::layout(), [this] { update_recharge_total(); });
}

// Fractional hours are dropped row by row: 2.5 and 2.5 make 4.
void QueryWindow::update_recharge_total() { show_total(标签充值合计, column_total(超级列表框充值, kHoursColumn)); }

}  // namespace qinghe
