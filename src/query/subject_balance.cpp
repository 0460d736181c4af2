// "学科查询": per-student, per-subject balances of one subject or of the students a
// number-or-name keyword finds, with the three grand totals.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "query/busy_cursor.h"
#include "query/query_inputs.h"
#include "query/query_window.h"
#include "store/core/records.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"
#include "ui/report_list.h"
#include "ui/report_rows.h"

namespace qinghe {
namespace {

constexpr int kHoursColumn = 5;
constexpr int kUsedColumn = 6;
constexpr int kLeftColumn = 7;

}  // namespace

void QueryWindow::subject_clicked() {
    const int selected = 组合框学科查询->currentIndex();
    if (selected < 0) {
        context().dialogs.warning(QString::fromUtf8("请选择要查询的学科！"));
        return;
    }
    const std::string subject = 组合框学科查询->itemText(selected).toStdString();
    BusyCursor busy;
    const auto groups = balances_of_subject(subject, [&] { busy.tick(); });
    busy.end();
    show_balances(groups);
}

void QueryWindow::keyword_clicked() {
    // Here a keyword of spaces is a keyword: only the empty box is refused.
    const std::string keyword = typed_text(编辑框学科姓名);
    if (keyword.empty()) {
        context().dialogs.warning(QString::fromUtf8("请输入学号或姓名关键字！"));
        return;
    }
    BusyCursor busy;
    const auto groups = balances_of_keyword(keyword, [&] { busy.tick(); });
    busy.end();
    show_balances(groups);
}

// One row per group in the order of its first record. The totals are left as they
// were when the file is missing, and read "0" after a search that found nothing.
void QueryWindow::show_balances(const std::optional<std::vector<BalanceGroup>>& groups) {
    if (!groups) {
        if (!failed_on_server()) 超级列表框学科->clear_rows();
        show_missing_file(context().dialogs, RechargeRecord::layout());
        return;
    }
    ReportRows rows;
    int32_t row_number = 0;
    for (const BalanceGroup& g : *groups) {
        const std::string position = number_to_text(++row_number);
        const std::string number = number_to_text(g.number);
        const std::string hours = number_to_text(g.hours);
        const std::string used = number_to_text(g.used);
        // Negative when more hours were used than recharged.
        const std::string left =
            number_to_text(number_to_int64(static_cast<double>(g.hours) - static_cast<double>(g.used)));
        rows.add_row({position, number, g.name, g.sex, g.subject, hours, used, left});
    }
    超级列表框学科->set_rows(std::move(rows));
    if (超级列表框学科->row_count() == 0) context().dialogs.information(QString::fromUtf8("没有查到记录！"));
    update_balance_totals();
}

void QueryWindow::update_balance_totals() {
    show_total(标签课时总计, column_total(超级列表框学科, kHoursColumn));
    show_total(标签已用总计, column_total(超级列表框学科, kUsedColumn));
    show_total(标签剩余总计, column_total(超级列表框学科, kLeftColumn));
}

}  // namespace qinghe
