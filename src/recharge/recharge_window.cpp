#include "recharge/recharge_window.h"

namespace qinghe {

RechargeWindow::RechargeWindow(AppContext& context) : FeatureWindow(context, Feature::Recharge, "RechargeWindow") {}

void RechargeWindow::created() { place_under_main(); }

}  // namespace qinghe
