// The fixed layout of RechargeWindow: every control at its position and size inside
// its container, with its name as objectName.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "recharge/hours_box.h"
#include "recharge/recharge_window.h"
#include "ui/report_list.h"
#include "ui/widgets.h"

namespace qinghe {
namespace {

// Turns a UTF-8 literal into a QString, since every caption placed below is Chinese text.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// Positions and sizes are in pixels relative to each control's parent, so 外形框4's offsets count
// from inside 外形框3, not from the window.
void RechargeWindow::build_layout() {
    // Left: the students.
    外形框1 = place_frame(this, "外形框1", 8, 8, 300, 680);
    标签18 = place_label(外形框1, "标签18", text("姓名关键字："), 16, 8, 88, 24);
    编辑框关键字 = place(new QLineEdit(外形框1), "编辑框关键字", 110, 8, 106, 24);
    按钮查询 = place(new QPushButton(text("查询"), 外形框1), "按钮查询", 223, 8, 60, 24);
    超级列表框学生 = place(new ReportList(外形框1), "超级列表框学生", 4, 40, 292, 635);
    超级列表框学生->add_column(text("序号"), 50, Qt::AlignLeft);
    超级列表框学生->add_column(text("识别学号"), 100, Qt::AlignLeft);
    超级列表框学生->add_column(text("姓名"), 130, Qt::AlignHCenter);
    let_give_height(超级列表框学生);

    // Top right: the shown student.
    外形框2 = place_frame(this, "外形框2", 312, 8, 480, 176);
    标签1 = place_label(外形框2, "标签1", text("学号："), 42, 39, 72, 25);
    // The three value labels start empty and are filled when a student is chosen; until then
    // add_recharge refuses, because 标签学号 is still empty.
    标签学号 = place_label(外形框2, "标签学号", QString(), 121, 37, 239, 30);
    标签3 = place_label(外形框2, "标签3", text("姓名："), 44, 99, 72, 25);
    标签姓名 = place_label(外形框2, "标签姓名", QString(), 121, 98, 151, 30);
    标签5 = place_label(外形框2, "标签5", text("性别："), 298, 99, 72, 25);
    标签性别 = place_label(外形框2, "标签性别", QString(), 376, 98, 55, 30);
    // The clock is a QTimer, not a widget, so it gets no position; its 1000 ms interval makes
    // show_time run once a second, but it only starts in created.
    时钟1 = new QTimer(this);
    时钟1->setObjectName(text("时钟1"));
    时钟1->setInterval(1000);

    // Bottom right: the balances, their totals and the recharge inputs.
    外形框3 = place_frame(this, "外形框3", 312, 188, 480, 500);
    超级列表框学科 = place(new ReportList(外形框3), "超级列表框学科", 8, 7, 464, 184);
    // Five columns: position, subject, total hours, used and remaining, with the three counts
    // right-aligned so their digits line up.
    超级列表框学科->add_column(text("序号"), 50, Qt::AlignLeft);
    超级列表框学科->add_column(text("学科"), 210, Qt::AlignLeft);
    超级列表框学科->add_column(text("总课时"), 100, Qt::AlignRight);
    超级列表框学科->add_column(text("已上"), 50, Qt::AlignRight);
    超级列表框学科->add_column(text("剩余"), 50, Qt::AlignRight);
    let_give_height(超级列表框学科);
    标签9 = place_label(外形框3, "标签9", text("课时总计："), 12, 198, 64, 24);
    // The three totals start empty; show_subject_balances fills them for the shown student.
    标签总计 = place_label(外形框3, "标签总计", QString(), 68, 198, 72, 24);
    标签11 = place_label(外形框3, "标签11", text("已用合计："), 176, 198, 53, 24);
    标签已用 = place_label(外形框3, "标签已用", QString(), 236, 198, 72, 24);
    标签13 = place_label(外形框3, "标签13", text("剩余合计："), 337, 198, 56, 24);
    标签剩余 = place_label(外形框3, "标签剩余", QString(), 394, 198, 72, 24);

    外形框4 = place_frame(外形框3, "外形框4", 8, 236, 464, 256);
    标签16 = place_label(外形框4, "标签16", text("当前时间："), 64, 40, 104, 24);
    标签时间 = place_label(外形框4, "标签时间", QString(), 192, 37, 200, 30);
    标签7 = place_label(外形框4, "标签7", text("充值学科："), 64, 90, 104, 24);
    组合框学科 = place(new QComboBox(外形框4), "组合框学科", 192, 87, 200, 20);  // a list, no free text
    标签8 = place_label(外形框4, "标签8", text("充值课时："), 64, 140, 104, 24);
    // The text typed here is what add_recharge hands to recharge_hours, which turns away text that
    // is not a whole number.
    编辑框课时 = place(new HoursBox(外形框4), "编辑框课时", 192, 136, 144, 30);
    标签15 = place_label(外形框4, "标签15", text("节"), 353, 132, 24, 32);
    按钮充值 = place(new QPushButton(text("充值"), 外形框4), "按钮充值", 288, 192, 104, 32);
}

}  // namespace qinghe
