#include "checkin/checkin_window.h"

namespace qinghe {

CheckInWindow::CheckInWindow(AppContext& context) : FeatureWindow(context, Feature::CheckIn, "CheckInWindow") {}

void CheckInWindow::created() { place_under_main(); }

}  // namespace qinghe
