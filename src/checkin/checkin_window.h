#pragma once
// CheckInWindow: the class roster of a subject and the check-in.
//
// One file per job: checkin_window_layout.cpp builds the controls, checkin_window.cpp
// opens the window and runs the clock, class_roster.cpp builds the roster, marks who
// has checked in and counts, check_in.cpp checks a student in. The record work is in
// checkin_records.cpp.
#include "store/core/records.h"
#include "ui/feature_window.h"
#include "ui/subject_picker.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace qinghe {

class ReportList;

// 标签6 while nothing is typed into the roster.
inline constexpr const char* kCheckInHelpLine = "选择学科后点击上课，双击单条学生信息打卡。打卡状态显示是否打卡成功！";

class CheckInWindow final : public FeatureWindow, public SubjectPickerHost {
    Q_OBJECT
public:
    explicit CheckInWindow(AppContext& context);

    // Places the window, fills the picker and shows the time at once, so that a roster
    // or a check-in in the first second does not read an empty clock.
    void created() override;
    // Refills the picker from 学科.edb; the roster stays as it is.
    void fill_subject_picker() override;

    // The clock tick: the current date-time into 标签时间.
    void show_time();
    // Marks the rows whose student has checked in for the row's subject on the clock
    // label's date, then recounts.
    void refresh_roster_status();
    // Total rows, rows with a status, and their difference into the three counters.
    void update_roster_counters();

    // Roster columns: 序号, 识别学号, 姓名, 性别, 学科, 打卡状态, 打卡时间.
    enum Column { kRowNumber, kNumber, kName, kSex, kSubject, kStatus, kTime };

protected:
    // Digits or Enter typed while no input has the focus go to the roster: a scanner
    // does not care where the focus is.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build_layout();
    void start_class_clicked();
    // Checks in the student of a roster row: a double-click on it, or his number typed
    // or scanned followed by Enter.
    void check_in_row(int row);
    // Enter after typing into the roster: the student with exactly that number, or
    // the row found by name.
    void check_in_typed(const QString& typed);
    void show_typed(const QString& typed);
    QString not_on_roster_text(const QString& typed) const;
    QString checked_in_text(int row, const CheckInRecord& record);
    // "撤销打卡…" in the roster's context menu.
    void add_undo_action();
    void undo_check_in_row(int row);

public:
    // Controls, named as in the layout.
    QFrame* 外形框1;
    QTimer* 时钟1;
    QLabel* 标签5;
    QLabel* 标签时间;
    QLabel* 标签4;
    QComboBox* 组合框学科;
    QPushButton* 按钮上课;
    QLabel* 标签6;
    ReportList* 超级列表框上课;
    QLabel* 标签1;
    QLabel* 标签总数;
    QLabel* 标签10;
    QLabel* 标签2;
    QLabel* 标签已打卡;
    QLabel* 标签11;
    QLabel* 标签3;
    QLabel* 标签未打卡;
    QLabel* 标签12;
};

}  // namespace qinghe
