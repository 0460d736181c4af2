// The date-time text form ("2020年1月2日3时4分5秒") written by the clock labels and read
// back as time stamps, and the date-time helpers around it.
#include <time.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "store/core/datetime.h"
#include "store/core/text_forms.h"

namespace qinghe {
namespace {

// Reads a date-time text from left to right.
class DateTimeReader {
public:
    explicit DateTimeReader(std::string_view text) : text_(text) {}

    // A run of at most max_digits decimal digits; 0 when there is none.
    int component(int max_digits) {
        int value = 0;
        for (int n = 0; n < max_digits && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9';
             ++n)
            value = value * 10 + (text_[pos_++] - '0');
        return value;
    }

    // Skips one of the separators when the text continues with it.
    void skip_separator(std::initializer_list<std::string_view> separators) {
        for (const std::string_view separator : separators) {
            if (rest().starts_with(separator)) {
                pos_ += separator.size();
                return;
            }
        }
    }

    std::string_view rest() const { return text_.substr(pos_); }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

bool valid_components(const CivilTime& c) {
    return c.year >= 100 && c.year <= 9999 && is_real_moment(c);
}

}  // namespace

std::string datetime_to_text(DateTime t) {
    const CivilTime c = to_civil(clamp_datetime(t));
    // Written into one buffer: query lists show this text for up to a million records.
    // Every part lies within 0..9999 once clamped.
    char text[40];
    char* end = text;
    const auto part = [&end](int v, std::string_view unit) {
        if (v >= 1000) *end++ = static_cast<char>('0' + v / 1000);
        if (v >= 100) *end++ = static_cast<char>('0' + v / 100 % 10);
        if (v >= 10) *end++ = static_cast<char>('0' + v / 10 % 10);
        *end++ = static_cast<char>('0' + v % 10);
        std::memcpy(end, unit.data(), unit.size());
        end += unit.size();
    };
    part(c.year, "年");
    part(c.month, "月");
    part(c.day, "日");
    // The shortest form that loses nothing: trailing zero parts are left out.
    if (c.hour != 0 || c.minute != 0 || c.second != 0) part(c.hour, "时");
    if (c.minute != 0 || c.second != 0) part(c.minute, "分");
    if (c.second != 0) part(c.second, "秒");
    return std::string(text, end);
}

DateTime text_to_datetime(std::string_view text, bool* ok) {
    const std::string folded = fold_full_width(text);
    DateTimeReader reader(folded);
    CivilTime c;
    c.year = reader.component(4);
    reader.skip_separator({"-", ".", "/", ":", "年"});
    c.month = reader.component(2);
    reader.skip_separator({"-", ".", "/", ":", "月"});
    c.day = reader.component(2);
    reader.skip_separator({" ", "-", ".", "/", ":", "日"});
    c.hour = reader.component(2);
    reader.skip_separator({"-", ".", "/", ":", "时"});
    c.minute = reader.component(2);
    reader.skip_separator({"-", ".", "/", ":", "分"});
    c.second = reader.component(2);
    // Only "秒" may follow the second; whatever comes after it is ignored.
    const bool ended = reader.rest().empty() || reader.rest().starts_with("秒");

    const bool valid = !folded.empty() && ended && valid_components(c);
    if (ok) *ok = valid;
    if (!valid) return datetime_min();
    return make_datetime(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

DateTime date_part(DateTime t) {
    const CivilTime c = to_civil(clamp_datetime(t));
    return make_datetime(c.year, c.month, c.day);
}

DateTime current_datetime() {
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) == nullptr) return DateTime{static_cast<int64_t>(now)};
    // A leap second (tm_sec 60) counts as the last second of its minute.
    return make_datetime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         std::min(local.tm_sec, 59));
}

}  // namespace qinghe
