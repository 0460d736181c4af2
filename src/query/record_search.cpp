// What the "打卡记录" and "充值记录" tabs share: reading the typed number or name, and
// filling a list with the records a filter selects.
#include <QLineEdit>

#include "query/busy_cursor.h"
#include "query/numbered_rows.h"
#include "query/query_inputs.h"
#include "query/query_window.h"
#include "store/core/layouts.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"
#include "ui/report_list.h"

namespace qinghe {

std::optional<Filter> QueryWindow::typed_number_filter(const QLineEdit* box) {
    const std::string number = remove_spaces(typed_text(box));
    if (number.empty()) {
        context().dialogs.warning(QString::fromUtf8("请输入学号！"));
        return std::nullopt;
    }
    return number_filter(text_to_number(number));
}

std::optional<Filter> QueryWindow::typed_name_filter(const QLineEdit* box) {
    const std::string name = typed_text(box);
    if (remove_spaces(name).empty()) {
        context().dialogs.warning(QString::fromUtf8("请输入姓名！"));
        return std::nullopt;
    }
    return name_filter(name);
}

// Lists every record the filter selects, in file order, numbered from 1. A missing
// file leaves the list empty and `filled` not run.
void QueryWindow::show_records(ReportList* list, RecordScan (*scan)(const Filter&, const RecordSink&),
                               const Filter& filter, const RecordLayout& layout, const std::function<void()>& filled) {
    // Nothing is drawn before the new rows are in, so the old ones may stay until
    // then; a long list goes first, not to be held together with the new one.
    constexpr int kLongList = 10000;
    if (list->row_count() > kLongList) list->clear_rows();
    BusyCursor busy;
    NumberedRows rows(busy);
    if (scan(filter, [&](RecordCells cells) { rows.add(cells); }) == RecordScan::NoFile) {
        busy.end();
        if (!failed_on_server()) list->clear_rows();
        show_missing_file(context().dialogs, layout);
        return;
    }
    list->set_rows(rows.take());
    if (filled) filled();
    busy.end();
    if (list->row_count() == 0) context().dialogs.information(QString::fromUtf8("没有查到记录！"));
}

}  // namespace qinghe
