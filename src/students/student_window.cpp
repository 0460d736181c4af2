#include "students/student_window.h"

namespace qinghe {

StudentWindow::StudentWindow(AppContext& context) : FeatureWindow(context, Feature::Students, "StudentWindow") {}

void StudentWindow::created() { place_under_main(); }

}  // namespace qinghe
