#include "query/query_window.h"

#include <QComboBox>
#include <QFrame>
#include <QTabWidget>

#include "ui/widgets.h"

namespace qinghe {

QueryWindow::QueryWindow(AppContext& context) : FeatureWindow(context, Feature::Query, "QueryWindow") {
    外形框1 = place(new QFrame(this), "外形框1", 5, 5, 790, 690);
    外形框1->setFrameShape(QFrame::Box);
    选择夹1 = place(new QTabWidget(外形框1), "选择夹1", 4, 4, 780, 682);
    打卡记录页 = new QWidget;
    充值记录页 = new QWidget;
    学科查询页 = new QWidget;
    选择夹1->addTab(打卡记录页, QString::fromUtf8("打卡记录"));
    选择夹1->addTab(充值记录页, QString::fromUtf8("充值记录"));
    选择夹1->addTab(学科查询页, QString::fromUtf8("学科查询"));

    外形框2 = place(new QFrame(学科查询页), "外形框2", 6, 39, 768, 55);
    外形框2->setFrameShape(QFrame::Box);
    组合框学科查询 = place(new QComboBox(外形框2), "组合框学科查询", 480, 16, 185, 24);
}

void QueryWindow::created() {
    place_under_main();
    fill_subject_picker();
}

void QueryWindow::fill_subject_picker() { qinghe::fill_subject_picker(组合框学科查询, context().dialogs); }

}  // namespace qinghe
