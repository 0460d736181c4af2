// Checking in the student of a roster row: one check-in record in 打卡.edb
// and one hour charged in 充值.edb, committed together.
#include <QLabel>
#include <algorithm>

#include "checkin/checkin_records.h"
#include "checkin/checkin_window.h"
#include "store/core/layouts.h"
#include "store/core/text_forms.h"
#include "store/desk_preferences.h"
#include "ui/dialogs.h"
#include "ui/low_hours.h"
#include "ui/missing_file.h"
#include "ui/report_list.h"
#include "ui/write_failure.h"

namespace qinghe {

void CheckInWindow::check_in_typed(const QString& typed) {
    ReportList* roster = 超级列表框上课;
    const bool number = std::all_of(typed.begin(), typed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int row = number ? roster->row_with_number(typed) : roster->selected_row();
    if (row < 0) {
        if (number) context().dialogs.warning(not_on_roster_text(typed));
        return;
    }
    roster->set_selected_row(row);
    roster->scroll_to_row(row);
    check_in_row(row);
}

// A student whose hours in the subject ran out is off the roster; the desk is told
// so, rather than that he is unknown.
QString CheckInWindow::not_on_roster_text(const QString& typed) const {
    const QString plain = typed + QString::fromUtf8(" 不在本课名单中");
    if (超级列表框上课->row_count() == 0) return plain;
    const std::string subject = 超级列表框上课->cell(0, kSubject).toStdString();
    const auto student = read_student_hours(text_to_number(typed.toStdString()), subject);
    if (!student || !student->found) return plain;
    return QString::fromStdString(student->姓名 + " 的 " + subject + " 课时已用完，请先充值");
}

// "打卡成功！", with the hours left on a second line when they run low.
QString CheckInWindow::checked_in_text(int row, const CheckInRecord& record) {
    const QString done = QString::fromUtf8("打卡成功！");
    const int limit = read_desk_preferences().low_hours;
    if (limit <= 0) return done;
    const auto student = read_student_hours(record.学号, record.学科);
    if (!student || !student->found || !hours_are_low(student->剩余, limit)) return done;
    超级列表框上课->mark_row(row, low_hours_colour(), hours_left_tooltip(student->剩余));
    return done + QString::fromStdString("\n" + record.姓名 + " 的 " + record.学科 + " 还剩 " +
                                         number_to_text(student->剩余) + " 课时");
}

void CheckInWindow::check_in_row(int row) {
    if (row < 0 || row >= 超级列表框上课->row_count()) return;
    Dialogs& dialogs = context().dialogs;
    if (超级列表框上课->cell(row, kStatus) == QString::fromUtf8("已打卡")) {
        dialogs.warning(QString::fromUtf8("请勿重复打卡！"));
        return;
    }
    CheckInRecord record;
    record.学号 = text_to_number(超级列表框上课->cell(row, kNumber).toStdString());
    record.姓名 = 超级列表框上课->cell(row, kName).toStdString();
    record.性别 = 超级列表框上课->cell(row, kSex).toStdString();
    record.学科 = 超级列表框上课->cell(row, kSubject).toStdString();
    // The time stamp is the clock label's, as the teacher sees it.
    record.打卡 = text_to_datetime(标签时间->text().toStdString());

    const CheckInDone done = check_in(record);
    switch (done.result) {
        case CheckInResult::NoCheckInFile:
            show_missing_file(dialogs, kCheckInLayout);
            return;
        case CheckInResult::NoLedgerFile:
            show_missing_file(dialogs, kLedgerLayout);
            return;
        case CheckInResult::AlreadyToday:
            // Another desk, or another copy of the program, was first: the row shows it.
            dialogs.warning(QString::fromUtf8("请勿重复打卡！"));
            break;
        case CheckInResult::Failed:
            dialogs.error(with_write_problem("打卡失败！", done.problem));
            return;
        case CheckInResult::CheckedIn:
            dialogs.information(checked_in_text(row, record));
            break;
        case CheckInResult::RecordedNoRechargeFile:
            dialogs.information(QString::fromUtf8("打卡成功！"));
            show_missing_file(dialogs, kRechargeLayout);
            break;
        case CheckInResult::FailedNoRechargeFile:
            dialogs.error(with_write_problem("打卡失败！", done.problem));
            show_missing_file(dialogs, kRechargeLayout);
            return;
    }
    refresh_roster_status();
}

}  // namespace qinghe
