#pragma once
// StudentWindow: the student register.
#include "ui/feature_window.h"

namespace qinghe {

class StudentWindow final : public FeatureWindow {
    Q_OBJECT
public:
    explicit StudentWindow(AppContext& context);
    void created() override;
};

}  // namespace qinghe
