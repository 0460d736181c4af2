// Text forms on UTF-8: full-width folding, space removal, search and comparison.
// Malformed UTF-8 is taken byte by byte and never read past its end.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "store/core/text_forms.h"

namespace qinghe {
namespace {

constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";  // U+3000

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The ASCII character a full-width form folds to, or 0 when the three bytes at the
// start of s are none of them. All of them are three-byte sequences; since their
// first byte is a lead byte, a match is always a whole character.
char folded_ascii(std::string_view s) {
    if (s.size() < 3) return 0;
    const auto b0 = static_cast<unsigned char>(s[0]);
    const auto b1 = static_cast<unsigned char>(s[1]);
    const auto b2 = static_cast<unsigned char>(s[2]);
    if (b0 == 0xEF) {
        // U+FF01..U+FF3F is EF BC 81..BF, U+FF40..U+FF5E is EF BD 80..9E.
        const unsigned code = b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF   ? 0xFF00 + b2 - 0x80
                              : b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E ? 0xFF40 + b2 - 0x80
                                                                       : 0;
        if (code == 0xFF5E) return '~';
        if (code != 0 && code != 0xFF04) return static_cast<char>(code - 0xFEE0);  // not ＄
        if (b1 == 0xBF && b2 == 0xA5) return '$';  // U+FFE5 ￥
        if (b1 == 0xBF && b2 == 0xA3) return '~';  // U+FFE3 ￣
        return 0;
    }
    if (s.substr(0, 3) == kIdeographicSpace) return ' ';
    if (b0 == 0xE2 && b1 == 0x98 && (b2 == 0x85 || b2 == 0x86)) return '*';  // ★ ☆
    return 0;
}

}  // namespace

std::string fold_full_width(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (const char ascii = folded_ascii(text.substr(i))) {
            out += ascii;
            i += 3;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string remove_spaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text.substr(i, 3) == kIdeographicSpace) {
            i += 3;
        } else {
            out += text[i++];
        }
    }
    return out;
}

int find_text(std::string_view text, std::string_view keyword) {
    if (keyword.empty()) return text.empty() ? -1 : 1;
    // A keyword that starts inside a character can never match where one begins.
    if (is_continuation_byte(keyword[0])) return -1;
    const size_t at = text.find(keyword);
    if (at == std::string_view::npos) return -1;
    // The match starts with the keyword's first byte, so it begins a character. Its
    // position counts as in GBK: an ASCII character one, any other character two.
    int64_t position = 1;
    for (size_t i = 0; i < at; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            position += 1;
        } else if (!is_continuation_byte(text[i])) {
            position += 2;
        }
    }
    return static_cast<int>(std::min<int64_t>(position, std::numeric_limits<int>::max()));
}

int compare_text(std::string_view a, std::string_view b) {
    // char_traits<char> compares as unsigned char.
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace qinghe
