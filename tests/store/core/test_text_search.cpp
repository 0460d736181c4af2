// Full-width folding, space removal, keyword search and exact comparison on UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "store/core/text_forms.h"

namespace qinghe {
namespace {

TEST(FoldFullWidth, FoldsTheFullWidthFormsOnly) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"１２３４５６７８９０", "1234567890"},
        {"ＡＢＣａｂｃ", "ABCabc"},
        {"！．＋－ｅＥ", "!.+-eE"},
        {"｝", "}"},                       // U+FF5D, the last of the run
        {"～", "~"},                       // U+FF5E
        {"￥", "$"},                       // U+FFE5 stands where GBK has its full-width $
        {"￣", "~"},                       // U+FFE3
        {"＄", "＄"},                      // U+FF04 is not in that GBK row
        {"　", " "},                       // U+3000
        {"☆★", "**"},
        {"第１２课 中文", "第12课 中文"},
        {"a\tb", "a\tb"},
        {"\xEF\xBC\x80", "\xEF\xBC\x80"},  // U+FF00, not assigned
        {"\xEF\xBD\x9F", "\xEF\xBD\x9F"},  // U+FF5F, beyond the run
        {"\xEF\xBC", "\xEF\xBC"},          // cut at the end
        {"\xEF\xEF\xBC\x91", "\xEF" "1"},  // stray lead byte, then １
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fold_full_width(c.text), c.folded) << c.text;
}

TEST(RemoveSpaces, DropsSpacesAndIdeographicSpacesOnly) {
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {" 张 三 ", "张三"},
        {"　中　文　", "中文"},
        {" 　a　 b ", "ab"},
        {"a\tb\nc", "a\tb\nc"},
        {"   ", ""},
        {"　 　", ""},
        {"", ""},
        {"\xE3\x80", "\xE3\x80"},          // cut ideographic space stays
        {"\xC2\xA0", "\xC2\xA0"},          // no-break space is not a space here
    };
    for (const auto& c : cases) EXPECT_EQ(remove_spaces(c.text), c.result) << c.text;
}

TEST(FindText, MatchesOnlyWhereACharacterBegins) {
    const struct {
        const char* text;
        const char* keyword;
        int position;
    } cases[] = {
        {"中文", "文", 3},                 // counted as in GBK: 中 is two
        {"中文", "形", -1},
        {"中文", "中文", 1},
        {"abc", "b", 2},
        {"a中b", "b", 4},
        {"😀a", "a", 3},                   // any non-ASCII character counts two
        {"aab", "ab", 2},
        {"abc", "B", -1},                  // letter case matters
        {"ab", "abc", -1},
        {"张三 ", "张三 ", 1},
        {"张三", "张三 ", -1},
        {"x", "", 1},
        {"", "", -1},
        {"", "a", -1},
        // Keywords starting inside a character: never found.
        {"中文", "\xB8\xAD", -1},
        {"中文", "\xAD\xE6", -1},
        {"中文", "\xAD\xE6\x96\x87", -1},
        {"\x80" "a", "\x80", -1},
        // Malformed texts: a lead byte still begins a character.
        {"\xE4\xB8" "a", "a", 3},
        {"\xE4\xB8\xAD\xAD" "a", "a", 3},
        {"中", "\xE4", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_text(c.text, c.keyword), c.position) << c.text << " / " << c.keyword;
}

TEST(CompareText, ComparesUnsignedBytesExactly) {
    const struct {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"张三", "张三", 0},
        {"", "", 0},
        {"a", "b", -1},
        {"b", "a", 1},
        {"张三", "张三 ", -1},  // a trailing space makes it another text
        {"", "a", -1},
        {"A", "a", -1},         // no case folding
        {"ａ", "a", 1},         // no width folding
        {"中", "z", 1},         // bytes from 0x80 up sort after ASCII
        {"\xFF", "\x7F", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compare_text(c.a, c.b), c.result) << c.a << " / " << c.b;
        EXPECT_EQ(compare_text(c.b, c.a), -c.result) << c.b << " / " << c.a;
    }
}

}  // namespace
}  // namespace qinghe
