#include "query/query_window.h"

namespace qinghe {

QueryWindow::QueryWindow(AppContext& context) : FeatureWindow(context, Feature::Query, "QueryWindow") {}

void QueryWindow::created() { place_under_main(); }

}  // namespace qinghe
