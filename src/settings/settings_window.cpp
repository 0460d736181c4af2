#include "settings/settings_window.h"

namespace qinghe {

SettingsWindow::SettingsWindow(AppContext& context)
    : FeatureWindow(context, Feature::Settings, "SettingsWindow") {}

void SettingsWindow::created() { place_under_main(); }

}  // namespace qinghe
