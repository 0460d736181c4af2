// text_to_int on any bytes, checked against strtoll clamped to 32 bits, and the
// integer conversions around it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "store/core/text_forms.h"

using namespace qinghe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int32_t value = text_to_int(text);

    const std::string folded = fold_full_width(text);
    // The reference parse runs on the full-width-folded text, so full-width digits and signs count
    // as their ASCII forms; out-of-range values are then clamped to 32 bits, e.g. "99999999999"
    // gives 2147483647.
    const long long wide = std::strtoll(folded.c_str(), nullptr, 10);
    const long long clamped = wide > INT32_MAX ? INT32_MAX : wide < INT32_MIN ? INT32_MIN : wide;
    FUZZ_CHECK(value == clamped);
    // Every int32 that number_to_text writes must read back unchanged.
    FUZZ_CHECK(text_to_int(number_to_text(value)) == value);

    if (size >= sizeof(double)) {
        double d = 0;
        std::memcpy(&d, data, sizeof d);
        const int32_t i = number_to_int(d);
        if (std::isnan(d)) {
            FUZZ_CHECK(i == 0);
        } else if (d > -2147483649.0 && d < 2147483648.0) {
            // Inside this open interval truncation toward zero always fits, e.g. -2147483648.7
            // gives INT32_MIN.
            FUZZ_CHECK(i == static_cast<int32_t>(std::trunc(d)));
        } else {
            // Beyond it, infinities included, the result saturates by sign.
            FUZZ_CHECK(i == (d > 0 ? INT32_MAX : INT32_MIN));
        }
    }
    return 0;
}
