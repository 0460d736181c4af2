#pragma once
// RechargeWindow: finding a student, their subject balances and recharges.
#include "shell/feature_window.h"

namespace qinghe {

class RechargeWindow final : public FeatureWindow {
    Q_OBJECT
public:
    explicit RechargeWindow(AppContext& context);
    void created() override;
};

}  // namespace qinghe
