// text_to_datetime on any bytes, and datetime_to_text on any date-time of the range.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_check.h"
#include "store/core/datetime.h"
#include "store/core/text_forms.h"

using namespace qinghe;

namespace {

void check_round_trip(DateTime t) {
    bool ok = false;
    FUZZ_CHECK(text_to_datetime(datetime_to_text(t), &ok) == t);
    FUZZ_CHECK(ok);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool ok = false;
    const DateTime read = text_to_datetime(text, &ok);
    if (ok) {
        // Valid components: up to the last second of 9999-12-31.
        FUZZ_CHECK(read >= datetime_min());
        FUZZ_CHECK(read <= make_datetime(9999, 12, 31, 23, 59, 59));
        check_round_trip(clamp_datetime(read));
    } else {
        FUZZ_CHECK(read == datetime_min());
    }

    if (size >= sizeof(uint64_t)) {
        // The first bytes picked as a second of the range.
        uint64_t raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        const uint64_t span = static_cast<uint64_t>(datetime_max().seconds - datetime_min().seconds) + 1;
        const DateTime t{datetime_min().seconds + static_cast<int64_t>(raw % span)};
        check_round_trip(t);
        const DateTime day = date_part(t);
        FUZZ_CHECK(day <= t && t.seconds - day.seconds < 86400);
        check_round_trip(day);
    }
    return 0;
}
