// Checking in the student of a roster row: one check-in record in 打卡.edb
// and one hour charged in 充值.edb, committed together.
#include <QLabel>
#include <algorithm>

#include "checkin/checkin_records.h"
#include "checkin/checkin_window.h"
#include "store/core/layouts.h"
#include "store/core/text_forms.h"
#include "ui/dialogs.h"
#include "ui/missing_file.h"
#include "ui/report_list.h"
#include "ui/write_failure.h"

namespace qinghe {

void CheckInWindow::check_in_typed(const QString& typed) {
    ReportList* roster = 超级列表框上课;
    const bool number = std::all_of(typed.begin(), typed.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int row = number ? roster->row_with_number(typed) : roster->selected_row();
    if (row < 0) {
        if (number) context().dialogs.warning(typed + QString::fromUtf8(" 不在本课名单中"));
        return;
    }
    roster->set_selected_row(row);
    roster->scroll_to_row(row);
    check_in_row(row);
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
            dialogs.information(QString::fromUtf8("打卡成功！"));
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
