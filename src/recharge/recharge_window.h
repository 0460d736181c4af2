#pragma once
// RechargeWindow: the students on the left, narrowed by a name keyword; the chosen
// student's number, name and sex at the top right, that student's class hours per
// subject below them, and the inputs that book a recharge.
//
// One file per job: recharge_window_layout.cpp builds the controls,
// recharge_window.cpp opens the window and runs the clock, student_lookup.cpp fills
// and searches the student list and chooses the shown student, subject_balances.cpp
// shows the balances and recharge.cpp books a recharge. The record work is in
// recharge_records.h.
#include <cstdint>
#include <QPointer>
#include <optional>
#include <vector>

#include "ui/feature_window.h"
#include "ui/student_list_host.h"
#include "ui/subject_picker.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qinghe {

class HoursBox;
class ReportList;
class StatementDialog;
struct StudentRow;

class RechargeWindow final : public FeatureWindow, public SubjectPickerHost, public StudentListHost {
    Q_OBJECT
public:
    explicit RechargeWindow(AppContext& context);

    // Places the window, fills the student list and the subject picker, and shows the
    // time at once rather than a second later.
    void created() override;
    void fill_subject_picker() override;

    // Refills the student list with every student of 学生.edb.
    void fill_recharge_student_list() override;

    // Recomputes the balance list and the three totals for the student in 标签学号.
    void show_subject_balances();

private:
    void build_layout();
    void connect_handlers();
    void show_time();

    void search_recharge_students();
    void select_recharge_student();
    void show_student_rows(const std::optional<std::vector<StudentRow>>& rows);

    void add_recharge();
    // "课时明细…": the ledger of the shown student and a balance row's subject.
    void add_hours_detail_action();
    void show_hours_detail(int row);
    // Asks before booking a negative number of hours or more than kHoursAskedAbout;
    // true when the recharge may go on.
    bool hours_confirmed(int32_t hours);

    // "打印课时单…" of the balance list's menu: the statement dialog for the shown student.
    void print_statement_clicked();

public:
    // The most hours one recharge books without being asked about.
    static constexpr int32_t kHoursAskedAbout = 500;

    // Controls, named as in the layout.
    QFrame* 外形框1;
    QLabel* 标签18;
    QLineEdit* 编辑框关键字;
    QPushButton* 按钮查询;
    ReportList* 超级列表框学生;

    QFrame* 外形框2;
    QLabel* 标签1;
    QLabel* 标签学号;
    QLabel* 标签3;
    QLabel* 标签姓名;
    QLabel* 标签5;
    QLabel* 标签性别;
    QTimer* 时钟1;

    QFrame* 外形框3;
    ReportList* 超级列表框学科;
    QLabel* 标签9;
    QLabel* 标签总计;
    QLabel* 标签11;
    QLabel* 标签已用;
    QLabel* 标签13;
    QLabel* 标签剩余;

    QFrame* 外形框4;
    QLabel* 标签16;
    QLabel* 标签时间;
    QLabel* 标签7;
    QComboBox* 组合框学科;
    QLabel* 标签8;
    HoursBox* 编辑框课时;
    QLabel* 标签15;
    QPushButton* 按钮充值;

    // The statement dialog while it is open.
    QPointer<StatementDialog> 课时单窗口;
};

}  // namespace qinghe
