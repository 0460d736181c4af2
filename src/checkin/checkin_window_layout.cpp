// The fixed layout of CheckInWindow: every control at its position and size inside
// its container, with its name as objectName.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "checkin/checkin_window.h"
#include "ui/report_list.h"
#include "ui/widgets.h"

namespace qinghe {
namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

void CheckInWindow::build_layout() {
    外形框1 = place_frame(this, "外形框1", 10, 7, 780, 63);
    // The timer sits at 6, 17 in the form; it has nothing to show.
    时钟1 = new QTimer(this);
    时钟1->setObjectName(text("时钟1"));
    时钟1->setInterval(1000);
    标签5 = place_label(外形框1, "标签5", "当前日期：", 40, 21, 91, 25);
    标签时间 = place_label(外形框1, "标签时间", "", 129, 21, 224, 24);
    标签4 = place_label(外形框1, "标签4", "当前学科：", 379, 21, 88, 25);
    组合框学科 = place(new QComboBox(外形框1), "组合框学科", 470, 22, 185, 24);
    组合框学科->setEditable(true);
    // The items mirror 学科.edb; what is typed never becomes an item.
    组合框学科->setInsertPolicy(QComboBox::NoInsert);
    按钮上课 = place_button(外形框1, "按钮上课", "上 课", 672, 21, 80, 25);

    标签6 = place_label(this, "标签6", kCheckInHelpLine, 10, 72, 780, 25);

    超级列表框上课 = place(new ReportList(this), "超级列表框上课", 10, 99, 780, 565);
    超级列表框上课->add_column(text("序号"), 50, Qt::AlignLeft);
    超级列表框上课->add_column(text("识别学号"), 90, Qt::AlignLeft);
    超级列表框上课->add_column(text("姓名"), 90, Qt::AlignLeft);
    超级列表框上课->add_column(text("性别"), 50, Qt::AlignHCenter);
    超级列表框上课->add_column(text("学科"), 210, Qt::AlignHCenter);
    超级列表框上课->add_column(text("打卡状态"), 100, Qt::AlignHCenter);
    超级列表框上课->add_column(text("打卡时间"), 300, Qt::AlignLeft);
    let_give_height(超级列表框上课);

    标签1 = place_label(this, "标签1", "当前学科学生总数：", 21, 668, 146, 22);
    标签总数 = place_label(this, "标签总数", "0", 169, 668, 70, 22);
    标签10 = place_label(this, "标签10", "人", 250, 668, 16, 22);
    标签2 = place_label(this, "标签2", "已打卡人数：", 321, 668, 96, 22);
    标签已打卡 = place_label(this, "标签已打卡", "0", 421, 668, 70, 22);
    标签11 = place_label(this, "标签11", "人", 500, 668, 24, 22);
    标签3 = place_label(this, "标签3", "未打卡人数：", 579, 668, 96, 22);
    标签未打卡 = place_label(this, "标签未打卡", "0", 677, 668, 70, 22);
    标签12 = place_label(this, "标签12", "人", 755, 668, 16, 22);
}

}  // namespace qinghe
