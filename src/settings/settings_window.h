#pragma once
// SettingsWindow: the subject catalogue, the feature switches and passwords, and the
// factory reset.
#include "shell/feature_window.h"

namespace qinghe {

class SettingsWindow final : public FeatureWindow {
    Q_OBJECT
public:
    explicit SettingsWindow(AppContext& context);
    void created() override;
};

}  // namespace qinghe
