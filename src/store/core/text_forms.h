#pragma once
// Value conversions and text forms shared by every window. Texts are UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/core/datetime.h"

namespace qinghe {

// "%d" form of an integer.
std::string number_to_text(int32_t i);
std::string number_to_text(int64_t i);
// C "%.13g" form of a number, independent of the process locale.
std::string number_to_text(double d);

// Number at the start of the text (after full-width folding); 0 when none.
double text_to_number(std::string_view text);
// The text's value when it is 1 to 15 ASCII digits and nothing else (exact as a
// double, as any reader would give it); nullopt otherwise. The texts met by far the
// most, read without the general readers' work.
std::optional<double> plain_whole_number(std::string_view text);
// Integer at the start of the text; 0 when none; clamped to the 32-bit range.
int32_t text_to_int(std::string_view text);

// "2020年1月2日3时4分5秒" and its shorter forms.
std::string datetime_to_text(DateTime t);
// Parses the forms above and "2020-1-2 3:04:05" and the like; the failure value is
// 0100-01-01 00:00:00. `ok`, when given, tells whether the text was valid.
DateTime text_to_datetime(std::string_view text, bool* ok = nullptr);
DateTime date_part(DateTime t);
// The local date and time of the system clock, whole seconds.
DateTime current_datetime();

// Folds full-width forms to their half-width ASCII forms (step 1 of reading numbers).
std::string fold_full_width(std::string_view text);
// Drops every ASCII space and ideographic space (U+3000).
std::string remove_spaces(std::string_view text);
// 1-based position of the first occurrence of the keyword, counted as in the GBK
// form of the text (an ASCII character is one, any other character two), or -1.
// A match is tested only where a character begins.
int find_text(std::string_view text, std::string_view keyword);

// Byte-wise comparison: -1, 0 or 1.
int compare_text(std::string_view a, std::string_view b);
// Two numbers read from records are equal when they differ by at most this much.
inline constexpr double kNumberTolerance = 1e-7;
// Equal when they differ by at most kNumberTolerance.
bool numbers_equal(double a, double b);
// Below when the difference is below -kNumberTolerance.
bool number_below(double a, double b);
// Truncation toward zero, clamped to the 32-bit range.
int32_t number_to_int(double d);
// Truncation toward zero, clamped to the 64-bit range: for sums of hours, which
// outgrow 32 bits when one recharge alone may book 2147483647 hours.
int64_t number_to_int64(double d);

}  // namespace qinghe
