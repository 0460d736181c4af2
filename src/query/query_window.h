#pragma once
// QueryWindow: the read-only statistics window. One tab control with five tabs:
// check-in records, recharge records, per-subject balances, the students whose hours
// run low, and a chart of each month's check-ins and recharged hours.
//
// One file per job: query_window_layout.cpp builds the controls, query_window.cpp
// opens the window, check_in_search.cpp, recharge_search.cpp and subject_balance.cpp
// hold the searches (record_search.cpp what the two record tabs share); query_records.h
// does their record work. low_hours_list.cpp and monthly_chart.cpp hold the two
// overview tabs, glance_records.h their record work.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "query/query_records.h"
#include "ui/feature_window.h"
#include "ui/subject_picker.h"

class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QChartView;
class QBarSeries;

namespace qinghe {

class ReportList;
struct RecordLayout;

class QueryWindow final : public FeatureWindow, public SubjectPickerHost {
    Q_OBJECT
public:
    explicit QueryWindow(AppContext& context);
    // Places the window under the main window and fills the subject picker.
    void created() override;
    void fill_subject_picker() override;

private:
    void build_layout();
    void connect_handlers();

    // Shared by the two record tabs: the filter for the typed student number or name
    // (a warning and none when the box is blank), and the list of the records a filter
    // selects; `filled` runs on the filled list before the busy cursor ends.
    std::optional<Filter> typed_number_filter(const QLineEdit* box);
    std::optional<Filter> typed_name_filter(const QLineEdit* box);
    void show_records(ReportList* list, RecordScan (*scan)(const Filter&, const RecordSink&), const Filter& filter,
                      const RecordLayout& layout, const std::function<void()>& filled = {});

    // Check-in records.
    void check_in_number_clicked();
    void check_in_name_clicked();
    void check_in_days_clicked();
    void show_check_ins(const Filter& filter);

    // Recharge records.
    void recharge_number_clicked();
    void recharge_name_clicked();
    void recharge_days_clicked();
    void show_recharges(const Filter& filter);
    void update_recharge_total();

    // Corrections from the context menus of the two record lists.
    void add_correction_actions();
    void undo_check_in_clicked();
    void correct_recharge_clicked();
    // The last search of each record list, run again after a correction.
    std::optional<Filter> last_check_in_filter_;
    std::optional<Filter> last_recharge_filter_;

    // Subject balances.
    void subject_clicked();
    void keyword_clicked();
    void show_balances(const std::optional<std::vector<BalanceGroup>>& groups);
    void update_balance_totals();

    // Low hours.
    void low_hours_clicked();

    // The monthly chart.
    void chart_clicked();
    void export_chart_clicked();
    void fill_chart_subjects();

public:
    // Controls, named as in the layout.
    QFrame* 外形框1;
    QTabWidget* 选择夹1;
    // The canvases of the three tabs: their controls sit at the tab control's coordinates.
    QWidget* 打卡记录页;
    QWidget* 充值记录页;
    QWidget* 学科查询页;
    QWidget* 课时预警页;
    QWidget* 统计图页;

    // "打卡记录"
    QGroupBox* 分组框1;
    QLabel* 标签4;
    QLineEdit* 编辑框学号;
    QPushButton* 按钮打卡学号;
    QLabel* 标签5;
    QLineEdit* 编辑框姓名;
    QPushButton* 按钮打卡姓名;
    QGroupBox* 分组框2;
    QLabel* 标签2;
    QDateEdit* 日期框1;
    QLabel* 标签3;
    QDateEdit* 日期框2;
    QPushButton* 按钮打卡时间;
    ReportList* 超级列表框打卡;

    // "充值记录"
    QGroupBox* 分组框3;
    QLabel* 标签16;
    QLineEdit* 编辑框充值学号;
    QPushButton* 按钮充值学号;
    QLabel* 标签15;
    QLineEdit* 编辑框充值姓名;
    QPushButton* 按钮充值姓名;
    QGroupBox* 分组框4;
    QLabel* 标签18;
    QDateEdit* 日期框4;
    QLabel* 标签17;
    QDateEdit* 日期框3;
    QPushButton* 按钮充值时间;
    ReportList* 超级列表框充值;
    QLabel* 标签19;
    QLabel* 标签充值合计;
    QLabel* 标签21;

    // "学科查询"
    QFrame* 外形框2;
    QLabel* 标签1;
    QLineEdit* 编辑框学科姓名;
    QPushButton* 按钮学科姓名;
    QLabel* 标签22;
    QComboBox* 组合框学科查询;
    QPushButton* 按钮学科查询;
    ReportList* 超级列表框学科;
    QLabel* 标签23;
    QLabel* 标签课时总计;
    QLabel* 标签25;
    QLabel* 标签26;
    QLabel* 标签已用总计;
    QLabel* 标签28;
    QLabel* 标签29;
    QLabel* 标签剩余总计;
    QLabel* 标签31;

    // "课时预警"
    QLabel* 标签预警;
    QPushButton* 按钮预警刷新;
    ReportList* 超级列表框预警;

    // "统计图"
    QLabel* 标签年份;
    QSpinBox* 数值框年份;
    QLabel* 标签统计学科;
    QComboBox* 组合框统计学科;
    QPushButton* 按钮统计;
    QPushButton* 按钮导出图片;
    QChartView* 图表统计;
    // The bars now shown: check-ins and recharged hours per month; nullptr before the
    // first chart.
    QBarSeries* 统计柱 = nullptr;
};

}  // namespace qinghe
