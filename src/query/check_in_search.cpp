// "打卡记录": check-in records by student number, by name and by a range of days.
#include <QDateEdit>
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

void QueryWindow::check_in_number_clicked() {
    const std::string number = remove_spaces(typed_text(编辑框学号));
    if (number.empty()) {
        context().dialogs.warning(QString::fromUtf8("请输入学号！"));
        return;
    }
    show_check_ins(number_filter(text_to_number(number)));
}

void QueryWindow::check_in_name_clicked() {
    const std::string name = typed_text(编辑框姓名);
    if (remove_spaces(name).empty()) {
        context().dialogs.warning(QString::fromUtf8("请输入姓名！"));
        return;
    }
    show_check_ins(name_filter(name));
}

void QueryWindow::check_in_days_clicked() {
    show_check_ins(days_filter(field::打卡, picker_day(日期框1), picker_day(日期框2)));
}

// Lists every check-in the filter selects, in file order, numbered from 1.
void QueryWindow::show_check_ins(const Filter& filter) {
    超级列表框打卡->clear_rows();
    BusyCursor busy;
    NumberedRows rows(busy);
    if (list_check_ins(filter, [&](RecordCells cells) { rows.add(cells); }) == RecordScan::NoFile) {
        busy.end();
        show_missing_file(context().dialogs, CheckInRecord::layout());
        return;
    }
    超级列表框打卡->set_rows(rows.take());
    busy.end();
    if (超级列表框打卡->row_count() == 0) context().dialogs.information(QString::fromUtf8("没有查到记录！"));
}

}  // namespace qinghe
