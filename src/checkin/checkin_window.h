#pragma once
// CheckInWindow: the class roster of a subject and the check-in.
#include "shell/feature_window.h"

namespace qinghe {

class CheckInWindow final : public FeatureWindow {
    Q_OBJECT
public:
    explicit CheckInWindow(AppContext& context);
    void created() override;
};

}  // namespace qinghe
