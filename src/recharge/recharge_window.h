#pragma once
// RechargeWindow: finding a student, their subject balances and recharges.
#include "ui/subject_picker.h"
#include "ui/feature_window.h"

class QComboBox;
class QFrame;

namespace qinghe {

class RechargeWindow final : public FeatureWindow, public SubjectPickerHost {
    Q_OBJECT
public:
    explicit RechargeWindow(AppContext& context);
    void created() override;
    void fill_subject_picker() override;

    // Controls, named as in the layout.
    QFrame* 外形框3;
    QFrame* 外形框4;
    QComboBox* 组合框学科;
};

}  // namespace qinghe
