// The shown student's class hours per subject, with the three totals under the list.
#include <QLabel>

#include "recharge/recharge_records.h"
#include "recharge/recharge_window.h"
#include "store/core/layouts.h"
#include "store/core/text_forms.h"
#include "ui/missing_file.h"
#include "ui/report_list.h"

namespace qinghe {

// The totals stay empty texts, not "0", while the list has no rows.
void RechargeWindow::show_subject_balances() {
    const auto balances = read_subject_balances(标签学号->text().toStdString());
    if (!balances && failed_on_server()) {
        show_missing_file(context().dialogs, kRechargeLayout);
        return;
    }
    std::vector<QStringList> rows;
    int64_t hours = 0, used = 0;
    if (balances) {
        rows.reserve(balances->size());
        int k = 0;
        for (const SubjectBalance& b : *balances) {
            rows.push_back({QString::number(++k), QString::fromStdString(b.subject), QString::number(b.hours),
                            QString::number(b.used), QString::number(b.remaining())});
            hours = add_to_sum(hours, static_cast<double>(b.hours));
            used = add_to_sum(used, static_cast<double>(b.used));
        }
    }
    // One reset of the list, straight to its new rows.
    超级列表框学科->set_rows(std::move(rows));
    const bool empty = 超级列表框学科->row_count() == 0;
    标签总计->setText(empty ? QString() : QString::fromStdString(number_to_text(hours)));
    标签已用->setText(empty ? QString() : QString::fromStdString(number_to_text(used)));
    const int64_t left = add_to_sum(hours, -static_cast<double>(used));
    标签剩余->setText(empty ? QString() : QString::fromStdString(number_to_text(left)));
    if (!balances) show_missing_file(context().dialogs, kRechargeLayout);
}

}  // namespace qinghe
