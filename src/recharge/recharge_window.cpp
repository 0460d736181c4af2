#include "recharge/recharge_window.h"

#include <QComboBox>
#include <QFrame>

#include "ui/widgets.h"

namespace qinghe {

RechargeWindow::RechargeWindow(AppContext& context) : FeatureWindow(context, Feature::Recharge, "RechargeWindow") {
    外形框3 = place(new QFrame(this), "外形框3", 312, 188, 480, 500);
    外形框3->setFrameShape(QFrame::Box);
    外形框4 = place(new QFrame(外形框3), "外形框4", 8, 236, 464, 256);
    外形框4->setFrameShape(QFrame::Box);
    组合框学科 = place(new QComboBox(外形框4), "组合框学科", 192, 87, 200, 20);
}

void RechargeWindow::created() {
    place_under_main();
    fill_subject_picker();
}

void RechargeWindow::fill_subject_picker() { qinghe::fill_subject_picker(组合框学科, context().dialogs); }

}  // namespace qinghe
