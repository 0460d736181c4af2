#pragma once
// QueryWindow: check-in, recharge and balance queries.
#include "shell/feature_window.h"

namespace qinghe {

class QueryWindow final : public FeatureWindow {
    Q_OBJECT
public:
    explicit QueryWindow(AppContext& context);
    void created() override;
};

}  // namespace qinghe
