#pragma once
// Reading the query window's inputs as the record work takes them.
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <string>

#include "store/core/datetime.h"
#include "store/core/text_forms.h"
#include "ui/report_list.h"

namespace qinghe {

inline std::string typed_text(const QLineEdit* box) { return box->text().toStdString(); }

// The picker's day at 00:00:00.
inline DateTime picker_day(const QDateEdit* picker) {
    const QDate d = picker->date();
    return make_datetime(d.year(), d.month(), d.day());
}

// A column's sum over the list, truncated to an integer after every row, from the
// texts the list shows; 64-bit, as the hours it adds up may each be 32-bit wide.
inline int64_t column_total(const ReportList* list, int column) {
    int64_t total = 0;
    for (int row = 0, n = list->row_count(); row < n; ++row)
        total = number_to_int64(static_cast<double>(total) + text_to_number(list->cell_utf8(row, column)));
    return total;
}

inline void show_total(QLabel* label, int64_t total) { label->setText(QString::fromStdString(number_to_text(total))); }

}  // namespace qinghe
