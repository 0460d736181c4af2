#include "checkin/checkin_window.h"

#include <QComboBox>
#include <QFrame>

#include "ui/widgets.h"

namespace qinghe {

CheckInWindow::CheckInWindow(AppContext& context) : FeatureWindow(context, Feature::CheckIn, "CheckInWindow") {
    外形框1 = place(new QFrame(this), "外形框1", 10, 7, 780, 63);
    外形框1->setFrameShape(QFrame::Box);
    组合框学科 = place(new QComboBox(外形框1), "组合框学科", 470, 22, 185, 24);
    组合框学科->setEditable(true);
    // The items mirror 学科.edb; what is typed never becomes an item.
    组合框学科->setInsertPolicy(QComboBox::NoInsert);
}

void CheckInWindow::created() {
    place_under_main();
    fill_subject_picker();
}

void CheckInWindow::fill_subject_picker() { qinghe::fill_subject_picker(组合框学科, context().dialogs); }

}  // namespace qinghe
