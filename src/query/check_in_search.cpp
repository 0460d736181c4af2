// "打卡记录": check-in records by student number, by name and by a range of days.
#include <QDateEdit>
#include <QLineEdit>

#include "query/query_inputs.h"
#include "query/query_window.h"
#include "store/core/records.h"

namespace qinghe {

void QueryWindow::check_in_number_clicked() {
    if (const auto filter = typed_number_filter(编辑框学号)) show_check_ins(*filter);
}

void QueryWindow::check_in_name_clicked() {
    if (const auto filter = typed_name_filter(编辑框姓名)) show_check_ins(*filter);
}

void QueryWindow::check_in_days_clicked() {
    show_check_ins(days_filter(field::打卡, picker_day(日期框1), picker_day(日期框2)));
}

void QueryWindow::show_check_ins(const Filter& filter) {
    last_check_in_filter_ = filter;
    show_records(超级列表框打卡, list_check_ins, filter, CheckInRecord::layout());
}

}  // namespace qinghe
