#include "ui/clock.h"

#include "store/text_forms.h"

namespace qinghe {

DateTime SystemClock::now() const { return current_datetime(); }

}  // namespace qinghe
