// Number texts: writing numbers and reading them back, independent of the process
// locale (Qt sets it from the environment, where the decimal mark may be a comma).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "store/core/text_forms.h"

namespace qinghe {
namespace {

// The white space of the C locale; isspace() would follow the process locale.
bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

size_t skip_c_spaces(std::string_view s, size_t i) {
    while (i < s.size() && is_c_space(s[i])) ++i;
    return i;
}

size_t skip_digits(std::string_view s, size_t i) {
    while (i < s.size() && is_digit(s[i])) ++i;
    return i;
}

// Reads an optional sign at s[i]; true when it is a minus.
bool read_sign(std::string_view s, size_t& i) {
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) return s[i++] == '-';
    return false;
}

template <typename Int>
std::string whole_to_text(Int i) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, i).ptr;
    return std::string(buf, end);
}

// Decimal exponent of the leading significant digit of an unsigned decimal literal
// ("123" gives 3, "0.05" gives -1), the written exponent included, saturated. Only its
// sign matters: it tells overflow from underflow when from_chars finds no double.
int64_t decimal_magnitude(std::string_view literal) {
    size_t i = 0;
    int64_t magnitude = 0;
    while (i < literal.size() && literal[i] == '0') ++i;
    const size_t int_end = skip_digits(literal, i);
    if (int_end > i) {
        magnitude = static_cast<int64_t>(int_end - i);
    } else if (int_end < literal.size() && literal[int_end] == '.') {
        size_t j = int_end + 1;
        while (j < literal.size() && literal[j] == '0') ++j;
        magnitude = -static_cast<int64_t>(j - int_end - 1);
    }
    const size_t e = literal.find_first_of("eE");
    if (e == std::string_view::npos) return magnitude;
    size_t j = e + 1;
    const bool negative = read_sign(literal, j);
    int64_t exponent = 0;
    constexpr int64_t kCap = int64_t{1} << 40;  // far beyond any double
    for (; j < literal.size() && exponent < kCap; ++j) exponent = exponent * 10 + (literal[j] - '0');
    return negative ? magnitude - exponent : magnitude + exponent;
}

}  // namespace

std::string number_to_text(int32_t i) { return whole_to_text(i); }
std::string number_to_text(int64_t i) { return whole_to_text(i); }

std::string number_to_text(double d) {
    if (d == 0) return "0";  // also -0, which "%.13g" would write as "-0"
    // A whole number of at most 13 digits is what "%.13g" writes as an integer; most
    // numbers shown are such (student numbers, hours), and this is far quicker.
    if (std::fabs(d) < 1e13 && d == std::trunc(d)) return whole_to_text(static_cast<int64_t>(d));
    // to_chars with a precision writes exactly what printf("%.13g") writes in the C locale.
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 13).ptr;
    return std::string(buf, end);
}

std::optional<double> plain_whole_number(std::string_view text) {
    if (text.empty() || text.size() > 15 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t whole = 0;
    for (const char c : text) whole = whole * 10 + (c - '0');
    return static_cast<double>(whole);
}

double text_to_number(std::string_view text) {
    if (const std::optional<double> whole = plain_whole_number(text)) return *whole;
    const std::string folded = fold_full_width(text);
    const std::string_view s = folded;
    size_t i = skip_c_spaces(s, 0);
    const bool negative = read_sign(s, i);

    // Only the literal is handed to from_chars: it also accepts "inf", "nan" and
    // hexadecimal forms, which are not numbers here.
    const size_t start = i;
    size_t end = skip_digits(s, i);
    size_t digits = end - start;
    if (end < s.size() && s[end] == '.') {
        const size_t fraction_end = skip_digits(s, end + 1);
        digits += fraction_end - end - 1;
        end = fraction_end;
    }
    if (digits == 0) return 0;
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        size_t j = end + 1;
        read_sign(s, j);
        const size_t exponent_end = skip_digits(s, j);
        if (exponent_end > j) end = exponent_end;  // "1e" and "1e+" end before the e
    }

    const std::string_view literal = s.substr(start, end - start);
    double value = 0;
    const auto result =
        std::from_chars(literal.data(), literal.data() + literal.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // As strtod: beyond the largest double gives infinity, below the smallest 0.
        value = decimal_magnitude(literal) > 0 ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc{}) {
        return 0;
    }
    return negative ? -value : value;
}

int32_t text_to_int(std::string_view text) {
    const std::string folded = fold_full_width(text);
    const std::string_view s = folded;
    size_t i = skip_c_spaces(s, 0);
    const bool negative = read_sign(s, i);
    // Accumulates the magnitude, stopping early once it is beyond the 32-bit range.
    constexpr int64_t kBeyond = int64_t{std::numeric_limits<int32_t>::max()} + 2;
    int64_t magnitude = 0;
    for (; i < s.size() && is_digit(s[i]); ++i) {
        if (magnitude < kBeyond) magnitude = magnitude * 10 + (s[i] - '0');
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t number_to_int(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);  // truncates toward zero
}

int64_t number_to_int64(double d) {
    if (std::isnan(d)) return 0;
    // 2^63 is the first double beyond the range; -2^63 is the least value in it.
    if (d >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);  // truncates toward zero
}

bool numbers_equal(double a, double b) { return std::fabs(a - b) <= kNumberTolerance; }

bool number_below(double a, double b) { return a - b < -kNumberTolerance; }

}  // namespace qinghe
