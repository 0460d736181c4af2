// Search, space removal, folding and comparison on any bytes, malformed UTF-8 included.
// The first byte tells how many of the following bytes form the keyword.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "store/core/text_forms.h"

using namespace qinghe;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t keyword_size = std::min<size_t>(data[0] % 32, rest.size());
    const std::string_view keyword = rest.substr(0, keyword_size);
    const std::string_view text = rest.substr(keyword_size);

    // Found exactly where the bytes occur, unless the keyword starts inside a character.
    const int position = find_text(text, keyword);
    if (keyword.empty()) {
        FUZZ_CHECK(position == (text.empty() ? -1 : 1));
    } else if ((static_cast<unsigned char>(keyword[0]) & 0xC0) == 0x80) {
        FUZZ_CHECK(position == -1);
    } else {
        const bool occurs = text.find(keyword) != std::string_view::npos;
        FUZZ_CHECK(occurs == (position != -1));
        FUZZ_CHECK(position == -1 || (position >= 1 && static_cast<size_t>(position) <= 2 * text.size() + 1));
    }

    const std::string spaceless = remove_spaces(text);
    FUZZ_CHECK(spaceless.find(' ') == std::string::npos);
    FUZZ_CHECK(spaceless.size() <= text.size());

    const std::string folded = fold_full_width(text);
    FUZZ_CHECK(folded.size() <= text.size());
    FUZZ_CHECK(fold_full_width(folded) == folded);

    const int order = compare_text(keyword, text);
    FUZZ_CHECK(order == -compare_text(text, keyword));
    FUZZ_CHECK((order == 0) == (keyword == text));
    const bool less = std::lexicographical_compare(
        keyword.begin(), keyword.end(), text.begin(), text.end(),
        [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
    FUZZ_CHECK((order < 0) == less);
    return 0;
}
