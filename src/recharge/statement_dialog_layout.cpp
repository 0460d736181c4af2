// The fixed layout of StatementDialog: every control at its position and size, with
// its name as objectName.
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "recharge/statement_dialog.h"
#include "ui/widgets.h"

namespace qinghe {
namespace {

// Each picker is 150 by 24 with a calendar popup, shows dates as year年month月day日 and accepts years
// 100 through 9999.
QDateEdit* date_picker(QWidget* parent, const char* name, int x, int y) {
    auto* picker = place(new QDateEdit(parent), name, x, y, 150, 24);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QString::fromUtf8("yyyy年M月d日"));
    picker->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    return picker;
}

}  // namespace

void StatementDialog::build_layout() {
    // The fixed size keeps the absolute positions below from being stretched or cut off.
    setFixedSize(380, 180);
    标签开始 = place_label(this, "标签开始", "开始日期：", 24, 20, 80, 24);
    日期框开始 = date_picker(this, "日期框开始", 110, 20);
    标签结束 = place_label(this, "标签结束", "结束日期：", 24, 54, 80, 24);
    日期框结束 = date_picker(this, "日期框结束", 110, 54);
    // Both radio buttons have this dialog as parent, so Qt's auto-exclusive grouping lets only one
    // be checked; the constructor checks 每科一页 first.
    单选框每科一页 = place(new QRadioButton(QString::fromUtf8("每个学科一页"), this), "单选框每科一页", 24, 90, 140, 24);
    单选框全部一页 = place(new QRadioButton(QString::fromUtf8("全部学科一页"), this), "单选框全部一页", 180, 90, 140, 24);
    按钮预览 = place_button(this, "按钮预览", "打印预览…", 24, 132, 110, 28);
    按钮保存PDF = place_button(this, "按钮保存PDF", "保存PDF…", 144, 132, 110, 28);
    按钮关闭 = place_button(this, "按钮关闭", "关闭", 264, 132, 90, 28);
}

}  // namespace qinghe
