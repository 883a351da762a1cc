// Retry-After as a server sends it: the first four bytes move "now", the rest is the header's
// value. The wait is never negative nor beyond a day, agrees with the date it read, and a date
// that parses reads the same in each of the three HTTP date forms.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "net/retry_policy.h"
#include "support/fuzz_support.h"

using namespace quillmar;
using namespace std::chrono;

namespace {

constexpr const char* WEEKDAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Parts {
    int year;
    unsigned month, day, weekday;
    long long hours, minutes, seconds;
};

Parts parts_of(sys_seconds time) {
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    return {int(date.year()),      unsigned(date.month()),  unsigned(date.day()),   weekday(day).c_encoding(),
            clock.hours().count(), clock.minutes().count(), clock.seconds().count()};
}

// IMF-fixdate, RFC 850 (only where its two-digit year is unambiguous) and asctime.
std::vector<std::string> spellings(sys_seconds time) {
    const Parts p = parts_of(time);
    char text[96];
    std::vector<std::string> forms;
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02lld:%02lld:%02lld GMT", WEEKDAYS[p.weekday], p.day,
                  MONTHS[p.month - 1], p.year, p.hours, p.minutes, p.seconds);
    forms.emplace_back(text);
    if (p.year >= 1969 && p.year <= 2068) {
        std::snprintf(text, sizeof text, "%sday, %02u-%s-%02d %02lld:%02lld:%02lld GMT", WEEKDAYS[p.weekday],
                      p.day, MONTHS[p.month - 1], p.year % 100, p.hours, p.minutes, p.seconds);
        forms.emplace_back(text);
    }
    std::snprintf(text, sizeof text, "%s %s %2u %02lld:%02lld:%02lld %04d", WEEKDAYS[p.weekday],
                  MONTHS[p.month - 1], p.day, p.hours, p.minutes, p.seconds, p.year);
    forms.emplace_back(text);
    return forms;
}

// The numbers written in the text, for telling whether a date reads what it says.
std::set<long long> numbers_in(std::string_view text) {
    std::set<long long> numbers;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find_first_not_of("0123456789", at), text.size());
        if (end > at && end - at <= 12)
            numbers.insert(std::stoll(std::string(text.substr(at, end - at))));
        at = std::max(end, at + 1);
    }
    return numbers;
}

// Day, hour and minute are among the text's numbers, and so is the year or its last two digits.
// A leap second (:60) rolls the clock over, so such texts are left out.
void check_fields_written(std::string_view text, sys_seconds date) {
    const auto numbers = numbers_in(text);
    if (numbers.contains(60))
        return;
    const Parts p = parts_of(date);
    const bool year_written = numbers.contains(p.year) || numbers.contains(p.year % 100);
    fuzz::check(
        numbers.contains(p.day) && numbers.contains(p.hours) && numbers.contains(p.minutes) && year_written,
        "the date read is not the one written", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t offset = 0;
    if (size < sizeof offset)
        return 0;
    std::memcpy(&offset, data, sizeof offset);
    const std::string_view value = fuzz::text_of(data + sizeof offset, size - sizeof offset);
    const auto now = system_clock::time_point(sys_days(year(2000) / 1 / 1)) + seconds(offset);

    const auto wait = parse_retry_after(value, now);
    if (wait)
        fuzz::check(*wait >= seconds::zero() && *wait <= hours(24), "wait out of range");
    const auto date = parse_http_date(value);
    if (!date)
        return 0;
    fuzz::check(wait.has_value(), "a date that parses gives no wait");
    const auto today = floor<seconds>(now);
    const seconds expected = *date <= today ? seconds::zero() : std::min<seconds>(*date - today, hours(24));
    fuzz::check(*wait == expected, "the wait disagrees with the date");
    check_fields_written(value, *date);
    for (const std::string& form : spellings(*date))
        fuzz::check(parse_http_date(form) == date, "another spelling of the date reads differently", form);
    return 0;
}
