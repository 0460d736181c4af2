// text_to_number on any bytes, checked against strtod of the C locale, and the
// number form read back.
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

namespace {

// What number_to_text writes reads back to within its 13 significant digits.
void check_number_form(double d) {
    const std::string text = number_to_text(d);
    FUZZ_CHECK(text.size() <= 24);
    const double back = text_to_number(text);
    if (std::isfinite(d)) {
        FUZZ_CHECK(std::fabs(back - d) <= std::fabs(d) * 1e-12 + std::numeric_limits<double>::denorm_min());
    } else {
        FUZZ_CHECK(back == 0);  // "inf" and "nan" are words, not numbers
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double value = text_to_number(text);
    FUZZ_CHECK(!std::isnan(value));

    // strtod reads the same grammar, plus hexadecimal and the inf and nan words.
    const std::string folded = fold_full_width(text);
    char* end = nullptr;
    const double expected = std::strtod(folded.c_str(), &end);
    const std::string_view consumed(folded.c_str(), static_cast<size_t>(end - folded.c_str()));
    if (consumed.find_first_of("xXiInN") == std::string_view::npos) {
        FUZZ_CHECK(value == expected);
        FUZZ_CHECK(std::signbit(value) == std::signbit(expected));
    }

    if (std::isfinite(value)) check_number_form(value);
    if (size >= sizeof(double)) {
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        check_number_form(raw);
    }
    return 0;
}
