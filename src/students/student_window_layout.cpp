// The fixed layout of StudentWindow: every control at its position and size inside
// its frame, with its name as objectName, and the columns of the student list.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "students/student_window.h"
#include "ui/report_list.h"
#include "ui/widgets.h"

namespace qinghe {
namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

void StudentWindow::build_layout() {
    // Upper frame: the new student.
    外形框2 = place_frame(this, "外形框2", 8, 7, 784, 100);
    标签1 = place_label(外形框2, "标签1", "识别学号：", 24, 19, 56, 24);
    标签学号 = place_label(外形框2, "标签学号", "", 88, 19, 120, 24);
    标签2 = place_label(外形框2, "标签2", "姓名：", 255, 19, 31, 24);
    编辑框姓名 = place(new QLineEdit(外形框2), "编辑框姓名", 298, 19, 96, 24);
    标签3 = place_label(外形框2, "标签3", "性别：", 446, 19, 34, 24);
    组合框性别 = place(new QComboBox(外形框2), "组合框性别", 488, 19, 48, 24);
    组合框性别->setEditable(true);
    // The two items are the only choices: Enter in the field adds none.
    组合框性别->setInsertPolicy(QComboBox::NoInsert);
    组合框性别->addItems({text("男"), text("女")});
    组合框性别->setCurrentIndex(-1);
    标签4 = place_label(外形框2, "标签4", "就读学校：", 581, 19, 56, 24);
    编辑框学校 = place(new QLineEdit(外形框2), "编辑框学校", 642, 19, 104, 24);
    标签5 = place_label(外形框2, "标签5", "家长电话：", 24, 60, 56, 24);
    编辑框电话 = place(new QLineEdit(外形框2), "编辑框电话", 88, 60, 120, 24);
    标签6 = place_label(外形框2, "标签6", "备注：", 255, 60, 40, 24);
    编辑框备注 = place(new QLineEdit(外形框2), "编辑框备注", 298, 60, 238, 24);
    按钮删除 = place_button(外形框2, "按钮删除", "删除", 596, 60, 64, 24);
    按钮添加 = place_button(外形框2, "按钮添加", "添加", 680, 60, 64, 24);
    按钮取消 = place_button(外形框2, "按钮取消", "取消", 596, 60, 64, 24);
    按钮取消->hide();
    // Tab goes from the inputs to "添加", the step that follows them, and only then to "删除".
    QWidget::setTabOrder(编辑框备注, 按钮添加);
    QWidget::setTabOrder(按钮添加, 按钮删除);

    // Lower frame: the list, the search and the counters.
    外形框1 = place_frame(this, "外形框1", 8, 110, 784, 585);
    按钮全部学生 = place_button(外形框1, "按钮全部学生", "全部学生", 19, 6, 72, 20);
    // In the free stretch of the list's top row, so nothing else moves.
    按钮导入 = place_button(外形框1, "按钮导入", "导入…", 99, 6, 72, 20);
    标签8 = place_label(外形框1, "标签8", "关键字：", 535, 8, 48, 16);
    编辑框关键字 = place(new QLineEdit(外形框1), "编辑框关键字", 590, 6, 100, 20);
    按钮查找 = place_button(外形框1, "按钮查找", "查找", 716, 6, 48, 20);
    超级列表框学生 = place(new ReportList(外形框1), "超级列表框学生", 4, 30, 776, 523);
    超级列表框学生->add_column(text("序号"), 50, Qt::AlignLeft);
    超级列表框学生->add_column(text("识别学号"), 100, Qt::AlignLeft);
    超级列表框学生->add_column(text("姓名"), 100, Qt::AlignHCenter);
    超级列表框学生->add_column(text("性别"), 50, Qt::AlignHCenter);
    超级列表框学生->add_column(text("就读学校"), 120, Qt::AlignLeft);
    超级列表框学生->add_column(text("家长电话"), 130, Qt::AlignLeft);
    超级列表框学生->add_column(text("备注"), 250, Qt::AlignLeft);
    let_give_height(超级列表框学生);
    标签9 = place_label(外形框1, "标签9", "学生总数：", 16, 560, 75, 16);
    标签总数 = place_label(外形框1, "标签总数", "0", 93, 558, 70, 19);
    标签11 = place_label(外形框1, "标签11", "人", 176, 560, 24, 16);
    标签12 = place_label(外形框1, "标签12", "男生总数：", 234, 560, 75, 16);
    标签男生 = place_label(外形框1, "标签男生", "0", 310, 558, 70, 19);
    标签14 = place_label(外形框1, "标签14", "人", 390, 560, 24, 16);
    标签15 = place_label(外形框1, "标签15", "女生总数：", 454, 560, 75, 16);
    标签女生 = place_label(外形框1, "标签女生", "0", 534, 558, 70, 19);
    标签17 = place_label(外形框1, "标签17", "人", 615, 560, 24, 16);
    按钮1 = place_button(外形框1, "按钮1", "导出Excel", 687, 556, 70, 24);
}

}  // namespace qinghe
