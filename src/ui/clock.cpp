/*
 * SystemClock's reading, taken straight from current_datetime.
 */
#include "ui/clock.h"

#include "store/core/text_forms.h"

namespace qinghe {

DateTime SystemClock::now() const { return current_datetime(); }

}  // namespace qinghe
