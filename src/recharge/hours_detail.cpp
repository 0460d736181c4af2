// "课时明细…" in the balance list's context menu: every ledger entry of the shown
// student and the row's subject, oldest first, with the running balance; the list
// exports like every list.
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "recharge/recharge_records.h"
#include "recharge/recharge_window.h"
#include "store/core/layouts.h"
#include "ui/dialogs.h"
#include "ui/excel_export.h"
#include "ui/missing_file.h"
#include "ui/report_list.h"

namespace qinghe {
namespace {

// Index of the subject column in the RechargeWindow balance list.
constexpr int kSubjectColumn = 1;

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The export is enabled first, and the detail entry is appended to the menu it returns.
void RechargeWindow::add_hours_detail_action() {
    QMenu* menu = enable_excel_export(超级列表框学科, context(), ExportedList::StudentBalances)->menu();
    QAction* detail = menu->addAction(QString::fromUtf8("课时明细…"));
    detail->setObjectName(QString::fromUtf8("课时明细"));
    // The entry is enabled only while a row is selected, and this is checked each time the menu
    // opens.
    connect(menu, &QMenu::aboutToShow, this, [this, detail] { detail->setEnabled(超级列表框学科->selected_row() >= 0); });
    // The selected row is read when the entry is triggered. A row of -1 makes show_hours_detail
    // return at once.
    connect(detail, &QAction::triggered, this, [this] { show_hours_detail(超级列表框学科->selected_row()); });
}

void RechargeWindow::show_hours_detail(int row) {
    if (row < 0) return;
    // The student number comes from the shown student's label, and only the subject comes from the
    // row.
    const std::string number = 标签学号->text().toStdString();
    const std::string subject = 超级列表框学科->cell(row, kSubjectColumn).toStdString();
    const auto lines = read_ledger_lines(number, subject);
    // With no ledger to read, only the missing-file message appears and no dialog opens.
    if (!lines) {
        show_missing_file(context().dialogs, kLedgerLayout);
        return;
    }
    // Qt::Window makes a separate top-level window kept alive by its parent. WA_DeleteOnClose
    // frees it on close, and since it is not modal, several can be open at once.
    auto* dialog = new QDialog(this, Qt::Window);
    dialog->setObjectName(QString::fromUtf8("课时明细"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QString title =
        QString::fromUtf8("课时明细：%1 %2 %3").arg(标签学号->text(), 标签姓名->text(), text(subject));
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    auto* caption = new QLabel(title, dialog);
    caption->setObjectName(QString::fromUtf8("标签明细"));
    layout->addWidget(caption);
    auto* list = new ReportList(dialog);
    list->setObjectName(QString::fromUtf8("超级列表框明细"));
    list->add_column(QString::fromUtf8("序号"), 50);
    list->add_column(QString::fromUtf8("时间"), 170);
    list->add_column(QString::fromUtf8("桌台"), 90);
    list->add_column(QString::fromUtf8("动作"), 90);
    list->add_column(QString::fromUtf8("课时"), 60, Qt::AlignRight);
    list->add_column(QString::fromUtf8("余额"), 60, Qt::AlignRight);
    list->add_column(QString::fromUtf8("原因"), 200);
    std::vector<QStringList> rows;
    // The rows are numbered from 1 in the order read_ledger_lines gives them.
    for (size_t i = 0; i < lines->size(); ++i) {
        const LedgerLine& l = (*lines)[i];
        rows.push_back({QString::number(i + 1), text(l.time), text(l.desk), text(l.action), text(l.change),
                        text(l.running), text(l.reason)});
    }
    list->set_rows(std::move(rows));
    layout->addWidget(list);
    // The detail list gets its own export under this name, in its own context menu.
    enable_excel_export(list, context(), QString::fromUtf8("课时明细"));
    dialog->resize(760, 480);
    dialog->show();
}

}  // namespace qinghe
