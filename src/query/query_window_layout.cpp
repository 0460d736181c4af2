// The fixed layout of QueryWindow: every control at its position and size inside
// its container, with its name as objectName. The controls of a tab are given in the
// tab control's coordinates, tab bar included; each tab's page therefore holds a
// canvas shifted back by the page's own offset, so that nothing at the bottom of a
// tab (the totals) falls below the page.
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include "query/query_window.h"
#include "ui/report_list.h"
#include "ui/widgets.h"

namespace qinghe {
namespace {

// Every caption literal is UTF-8 source text, so it is converted with fromUtf8 rather than the
// default conversion.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// A tab's page: its canvas covers the whole tab control, moved so that a control at
// (x, y) on the canvas sits at (x, y) of the tab control whatever the tab bar's height.
class TabPage final : public QWidget {
public:
    // The page takes the canvas as a Qt child, so the canvas is deleted with the page; addTab
    // later makes the tab control the page's parent.
    TabPage(QTabWidget* tabs, QWidget* canvas) : tabs_(tabs), canvas_(canvas) { canvas_->setParent(this); }

protected:
    // Any change to the page's size can change where it sits inside the tab control, so the canvas
    // is realigned.
    void resizeEvent(QResizeEvent*) override { align(); }
    // A move of the page, for example when the tab bar's height changes, shifts its offset in the
    // tab control and needs the same realignment.
    void moveEvent(QMoveEvent*) override { align(); }

private:
    void align() {
        // mapTo needs tabs_ among the page's ancestors; until addTab reparents the page, or in the
        // reverse nesting, the offset stays zero. Example: with the page at (2, 30) in the tab
        // control, the canvas goes to (-2, -30), and a control at (5, 33) on it lands at (3, 3) of
        // the page, which is (5, 33) of the tab control.
        const QPoint offset = isAncestorOf(tabs_) || !tabs_->isAncestorOf(this) ? QPoint() : mapTo(tabs_, QPoint());
        // The canvas is as large as the whole tab control, larger than the page, and the page
        // clips whatever lies beyond it.
        canvas_->setGeometry(-offset.x(), -offset.y(), tabs_->width(), tabs_->height());
    }
    // Not owned: the tab control is the page's ancestor.
    QTabWidget* tabs_;
    // Owned through Qt parenting since the constructor.
    QWidget* canvas_;
};

// All four date pickers share this setup, so the two date searches behave alike.
QDateEdit* date_picker(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* picker = place(new QDateEdit(parent), name, x, y, w, h);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(text("yyyy年M月d日"));
    // The range of years 100 to 9999 matches the year box of the chart tab.
    picker->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    return picker;
}

// A total label: its caption is the number, read back when the total changes.
QLabel* total_label(QWidget* parent, const char* name, int x, int y, int w, int h) {
    // The caption starts as "0", so the totals read zero before the first search.
    auto* total = place_label(parent, name, "0", x, y, w, h);
    total->setAlignment(Qt::AlignCenter);
    return total;
}

}  // namespace

// The five canvas fields point at the canvases, not at the TabPage wrappers. This is why the tab
// handler tests ancestry rather than comparing widgets. Each canvas is created without a parent
// and is owned by its wrapper from then on.
void QueryWindow::build_layout() {
    // The outer frame is 790 by 690, and the tab control inside it is 780 by 682 at (4, 4). Every
    // canvas takes that 780 by 682 size.
    外形框1 = place_frame(this, "外形框1", 5, 5, 790, 690);
    // The controls below, given in tab-control coordinates, start at y 33 or lower so that they
    // stay clear of the tab bar.
    选择夹1 = place(new QTabWidget(外形框1), "选择夹1", 4, 4, 780, 682);
    打卡记录页 = new QWidget;
    充值记录页 = new QWidget;
    学科查询页 = new QWidget;
    选择夹1->addTab(new TabPage(选择夹1, 打卡记录页), text("打卡记录"));
    选择夹1->addTab(new TabPage(选择夹1, 充值记录页), text("充值记录"));
    选择夹1->addTab(new TabPage(选择夹1, 学科查询页), text("学科查询"));
    课时预警页 = new QWidget;
    统计图页 = new QWidget;
    选择夹1->addTab(new TabPage(选择夹1, 课时预警页), text("课时预警"));
    选择夹1->addTab(new TabPage(选择夹1, 统计图页), text("统计图"));

    // "打卡记录"
    分组框1 = place(new QGroupBox(text("按姓名或学号搜索"), 打卡记录页), "分组框1", 5, 33, 770, 56);
    // Group-box children are positioned relative to the group box, not to the canvas.
    标签4 = place_label(分组框1, "标签4", "识别学号：", 32, 20, 74, 24);
    编辑框学号 = place(new QLineEdit(分组框1), "编辑框学号", 114, 20, 136, 24);
    按钮打卡学号 = place_button(分组框1, "按钮打卡学号", "搜索", 277, 20, 60, 24);
    标签5 = place_label(分组框1, "标签5", "学生姓名：", 435, 20, 70, 24);
    编辑框姓名 = place(new QLineEdit(分组框1), "编辑框姓名", 521, 20, 112, 24);
    按钮打卡姓名 = place_button(分组框1, "按钮打卡姓名", "搜索", 660, 20, 60, 24);
    分组框2 = place(new QGroupBox(text("按上课时间搜索"), 打卡记录页), "分组框2", 5, 92, 770, 56);
    标签2 = place_label(分组框2, "标签2", "开始日期：", 32, 20, 82, 24);
    日期框1 = date_picker(分组框2, "日期框1", 130, 20, 144, 24);
    标签3 = place_label(分组框2, "标签3", "----  结束日期：", 300, 20, 124, 24);
    日期框2 = date_picker(分组框2, "日期框2", 441, 20, 144, 24);
    按钮打卡时间 = place_button(分组框2, "按钮打卡时间", "搜索", 642, 20, 80, 24);
    // The list ends at y 675, inside the tab control's height of 682.
    超级列表框打卡 = place(new ReportList(打卡记录页), "超级列表框打卡", 5, 150, 770, 525);
    超级列表框打卡->add_column(text("序号"), 50);
    超级列表框打卡->add_column(text("识别学号"), 90);
    超级列表框打卡->add_column(text("姓名"), 90);
    超级列表框打卡->add_column(text("性别"), 50, Qt::AlignHCenter);
    超级列表框打卡->add_column(text("学科"), 210);
    // Column indexes 1 (number), 4 (subject) and 5 (check-in time) are read back by the check-in
    // correction code.
    超级列表框打卡->add_column(text("打卡时间"), 280);
    let_give_height(超级列表框打卡);

    // "充值记录"
    分组框3 = place(new QGroupBox(text("按姓名或学号搜索"), 充值记录页), "分组框3", 5, 33, 770, 56);
    标签16 = place_label(分组框3, "标签16", "识别学号：", 32, 20, 74, 24);
    编辑框充值学号 = place(new QLineEdit(分组框3), "编辑框充值学号", 114, 20, 136, 24);
    按钮充值学号 = place_button(分组框3, "按钮充值学号", "搜索", 277, 20, 60, 24);
    标签15 = place_label(分组框3, "标签15", "学生姓名：", 435, 20, 70, 24);
    编辑框充值姓名 = place(new QLineEdit(分组框3), "编辑框充值姓名", 521, 20, 112, 24);
    按钮充值姓名 = place_button(分组框3, "按钮充值姓名", "搜索", 660, 20, 60, 24);
    分组框4 = place(new QGroupBox(text("按充值时间搜索"), 充值记录页), "分组框4", 5, 92, 770, 56);
    标签18 = place_label(分组框4, "标签18", "开始日期：", 32, 20, 82, 24);
    日期框4 = date_picker(分组框4, "日期框4", 130, 20, 144, 24);
    标签17 = place_label(分组框4, "标签17", "----  结束日期：", 300, 20, 124, 24);
    日期框3 = date_picker(分组框4, "日期框3", 441, 20, 144, 24);
    按钮充值时间 = place_button(分组框4, "按钮充值时间", "搜索", 640, 20, 80, 24);
    // This list is shorter than the check-in list and ends at y 645, which leaves room below it
    // for the total row at y 649 to 673.
    超级列表框充值 = place(new ReportList(充值记录页), "超级列表框充值", 5, 150, 770, 495);
    超级列表框充值->add_column(text("序号"), 50);
    超级列表框充值->add_column(text("识别学号"), 90);
    超级列表框充值->add_column(text("姓名"), 90);
    超级列表框充值->add_column(text("性别"), 50, Qt::AlignHCenter);
    超级列表框充值->add_column(text("学科"), 210);
    // Column 5 (hours) and column 6 (time) are the indexes the recharge total and the recharge
    // correction read.
    超级列表框充值->add_column(text("充值课时"), 90, Qt::AlignRight);
    超级列表框充值->add_column(text("充值时间"), 280);
    let_give_height(超级列表框充值);
    标签19 = place_label(充值记录页, "标签19", "本页合计充值课时：", 22, 651, 121, 20);
    // This total sits at 649 + 24 = 673, below the list and inside the tab control.
    标签充值合计 = total_label(充值记录页, "标签充值合计", 151, 649, 106, 24);
    标签21 = place_label(充值记录页, "标签21", "节", 265, 653, 16, 16);

    // "学科查询"
    外形框2 = place_frame(学科查询页, "外形框2", 6, 39, 768, 55);
    标签1 = place_label(外形框2, "标签1", "学号或姓名：", 32, 16, 89, 24);
    编辑框学科姓名 = place(new QLineEdit(外形框2), "编辑框学科姓名", 127, 16, 136, 24);
    按钮学科姓名 = place_button(外形框2, "按钮学科姓名", "搜索", 277, 16, 60, 24);
    标签22 = place_label(外形框2, "标签22", "学科查询：", 403, 16, 74, 24);
    组合框学科查询 = place(new QComboBox(外形框2), "组合框学科查询", 480, 16, 185, 24);
    按钮学科查询 = place_button(外形框2, "按钮学科查询", "搜索", 678, 16, 60, 24);
    // The list ends at y 643, and the three totals below it run from y 648 to 672.
    超级列表框学科 = place(new ReportList(学科查询页), "超级列表框学科", 5, 98, 770, 545);
    超级列表框学科->add_column(text("序号"), 50);
    超级列表框学科->add_column(text("识别学号"), 90);
    超级列表框学科->add_column(text("姓名"), 90);
    超级列表框学科->add_column(text("性别"), 50, Qt::AlignHCenter);
    超级列表框学科->add_column(text("当前学科"), 210);
    // Columns 5, 6 and 7 are the hours, used and remaining columns from which the three totals are
    // summed.
    超级列表框学科->add_column(text("学科课时"), 90, Qt::AlignRight);
    超级列表框学科->add_column(text("已用课时"), 90, Qt::AlignRight);
    超级列表框学科->add_column(text("剩余课时"), 90, Qt::AlignRight);
    let_give_height(超级列表框学科);
    标签23 = place_label(学科查询页, "标签23", "课时总计：", 14, 650, 65, 20);
    标签课时总计 = total_label(学科查询页, "标签课时总计", 87, 648, 80, 24);
    标签25 = place_label(学科查询页, "标签25", "节", 174, 652, 16, 16);
    标签26 = place_label(学科查询页, "标签26", "已用总计：", 261, 650, 66, 20);
    标签已用总计 = total_label(学科查询页, "标签已用总计", 336, 648, 80, 24);
    标签28 = place_label(学科查询页, "标签28", "节", 425, 652, 16, 16);
    标签29 = place_label(学科查询页, "标签29", "剩余总计：", 521, 650, 64, 20);
    标签剩余总计 = total_label(学科查询页, "标签剩余总计", 591, 648, 80, 24);
    标签31 = place_label(学科查询页, "标签31", "节", 676, 652, 16, 16);

    // "课时预警"
    标签预警 = place_label(课时预警页, "标签预警", "", 14, 40, 640, 24);
    按钮预警刷新 = place_button(课时预警页, "按钮预警刷新", "刷新", 678, 40, 60, 24);
    超级列表框预警 = place(new ReportList(课时预警页), "超级列表框预警", 5, 70, 770, 605);
    // This list has its own column set with no 性别 column, so the column indexes of the other lists
    // do not apply to it.
    超级列表框预警->add_column(text("序号"), 40);
    超级列表框预警->add_column(text("学号"), 70);
    超级列表框预警->add_column(text("姓名"), 70);
    超级列表框预警->add_column(text("学科"), 150);
    超级列表框预警->add_column(text("剩余"), 50, Qt::AlignRight);
    超级列表框预警->add_column(text("最后打卡"), 185);
    超级列表框预警->add_column(text("最后充值"), 185);
    let_give_height(超级列表框预警);

    // "统计图"
    标签年份 = place_label(统计图页, "标签年份", "年份：", 14, 40, 40, 24);
    数值框年份 = place(new QSpinBox(统计图页), "数值框年份", 56, 40, 70, 24);
    数值框年份->setRange(100, 9999);
    标签统计学科 = place_label(统计图页, "标签统计学科", "学科：", 146, 40, 40, 24);
    组合框统计学科 = place(new QComboBox(统计图页), "组合框统计学科", 188, 40, 185, 24);
    按钮统计 = place_button(统计图页, "按钮统计", "统计", 390, 40, 60, 24);
    按钮导出图片 = place_button(统计图页, "按钮导出图片", "导出图片…", 660, 40, 100, 24);
    // The chart view starts without bars; 统计柱 stays nullptr until the first chart is drawn.
    图表统计 = place(new QChartView(统计图页), "图表统计", 5, 70, 770, 605);
    图表统计->setRenderHint(QPainter::Antialiasing);
    let_give_height(图表统计);
}

}  // namespace qinghe
