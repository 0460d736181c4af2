// What is typed into CheckInWindow for the roster: the typed number stands where the
// help line is until Enter or Esc.
#include <QKeyEvent>
#include <QLabel>

#include "checkin/checkin_window.h"
#include "ui/report_list.h"

namespace qinghe {

void CheckInWindow::show_typed(const QString& typed) {
    if (typed.isEmpty()) {
        标签6->setText(QString::fromUtf8(kCheckInHelpLine));
        return;
    }
    bool number = false;
    typed.toULongLong(&number);
    // A name, or part of one, finds a row too.
    标签6->setText(QString::fromUtf8(number ? "学号：" : "查找：") + typed);
}

void CheckInWindow::keyPressEvent(QKeyEvent* event) {
    if (超级列表框上课->row_count() > 0 && 超级列表框上课->take_typing_key(event)) {
        超级列表框上课->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    FeatureWindow::keyPressEvent(event);
}

}  // namespace qinghe
