#pragma once
// CheckInWindow: the class roster of a subject and the check-in.
#include "ui/subject_picker.h"
#include "ui/feature_window.h"

class QComboBox;
class QFrame;

namespace qinghe {

class CheckInWindow final : public FeatureWindow, public SubjectPickerHost {
    Q_OBJECT
public:
    explicit CheckInWindow(AppContext& context);
    void created() override;
    void fill_subject_picker() override;

    // Controls, named as in the layout.
    QFrame* 外形框1;
    QComboBox* 组合框学科;
};

}  // namespace qinghe
