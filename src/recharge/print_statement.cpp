// "打印课时单…": the statement of the shown student's hours, for the parents.
#include <QLabel>

#include "recharge/recharge_window.h"
#include "recharge/statement_dialog.h"
#include "store/core/text_forms.h"
#include "ui/clock.h"
#include "ui/dialogs.h"

namespace qinghe {

void RechargeWindow::print_statement_clicked() {
    if (标签学号->text().isEmpty()) {
        context().dialogs.warning(QString::fromUtf8("请先选择要打印课时单的学生！"));
        return;
    }
    // A statement already open is closed before the new one is made, so at most one is shown at a
    // time.
    if (课时单窗口) 课时单窗口->close();
    课时单窗口 = new StatementDialog(this, context().dialogs, context().clock,
                                    text_to_number(标签学号->text().toStdString()), 标签姓名->text());
    课时单窗口->setAttribute(Qt::WA_DeleteOnClose);
    // WindowModal blocks only this window while the statement is open, and WA_DeleteOnClose frees
    // the statement on close.
    课时单窗口->setWindowModality(Qt::WindowModal);
    课时单窗口->show();
}

}  // namespace qinghe
