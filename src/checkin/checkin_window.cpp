/*
 * Builds the check-in window and wires its signals: the one-second timer rewrites the clock label,
 * the start button builds the roster, and a double-click or an entered typed number checks a row
 * in, while typing itself only shows the text. created() then places the window, fills the subject
 * picker and writes the time before the timer starts.
 */
#include "checkin/checkin_window.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "store/core/text_forms.h"
#include "ui/clock.h"
#include "ui/excel_export.h"
#include "ui/report_list.h"

namespace qinghe {

CheckInWindow::CheckInWindow(AppContext& context) : FeatureWindow(context, Feature::CheckIn, "CheckInWindow") {
    build_layout();
    // Every second refreshes 标签时间, whose text later gives the check-in time stamp and the day that
    // the roster is built and marked for.
    connect(时钟1, &QTimer::timeout, this, [this] { show_time(); });
    connect(按钮上课, &QPushButton::clicked, this, [this] { start_class_clicked(); });
    // A double-click below the last row checks in the row that is selected.
    connect(超级列表框上课, &ReportList::row_double_clicked, this,
            [this] { check_in_row(超级列表框上课->selected_row()); });
    connect(超级列表框上课, &ReportList::typed_text_changed, this, [this](const QString& typed) { show_typed(typed); });
    connect(超级列表框上课, &ReportList::typed_text_entered, this,
            [this](const QString& typed) { check_in_typed(typed); });
    enable_excel_export(超级列表框上课, context, ExportedList::Roster);
    add_undo_action();
}

void CheckInWindow::created() {
    place_under_main();
    fill_subject_picker();
    show_time();
    时钟1->start();
}

// The qinghe:: prefix reaches the free function; unqualified, the name would find this member and
// call itself.
void CheckInWindow::fill_subject_picker() { qinghe::fill_subject_picker(组合框学科, context().dialogs); }

void CheckInWindow::show_time() {
    // Check-ins parse this text back with text_to_datetime, so the two text forms must stay
    // matched.
    标签时间->setText(QString::fromStdString(datetime_to_text(context().clock.now())));
}

}  // namespace qinghe
