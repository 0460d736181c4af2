#pragma once
// QueryWindow: check-in, recharge and balance queries.
#include "ui/subject_picker.h"
#include "ui/feature_window.h"

class QComboBox;
class QFrame;
class QTabWidget;

namespace qinghe {

class QueryWindow final : public FeatureWindow, public SubjectPickerHost {
    Q_OBJECT
public:
    explicit QueryWindow(AppContext& context);
    void created() override;
    void fill_subject_picker() override;

    // Controls, named as in the layout.
    QFrame* 外形框1;
    QTabWidget* 选择夹1;
    QWidget* 打卡记录页;
    QWidget* 充值记录页;
    QWidget* 学科查询页;
    QFrame* 外形框2;
    QComboBox* 组合框学科查询;
};

}  // namespace qinghe
