/*
 * Decides whether a request is repeated and how long to wait first, keeping no state and taking
 * the current time as an argument. The method and status checks are plain comparisons. Most of the
 * code reads Retry-After, first as digits and otherwise as a date, which is split into parts,
 * converted by the small helpers and then checked as a whole. A part that fails to convert voids
 * the whole date.
 */
#include "net/retry_policy.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "net/http_types.h"

namespace quillmar {

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<int> to_int(std::string_view text) {
    int value = 0;
    // Nine digits, at most 999999999, fit a 32-bit int, so from_chars cannot overflow and its
    // result needs no check. Signs and blanks are turned away too.
    if (!all_digits(text) || text.size() > 9)
        return std::nullopt;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::optional<unsigned> month_number(std::string_view name) {
    static constexpr std::array<std::string_view, 12> months = {"jan", "feb", "mar", "apr", "may", "jun",
                                                                "jul", "aug", "sep", "oct", "nov", "dec"};
    for (unsigned i = 0; i < months.size(); ++i)
        if (iequals(name, months[i]))
            return i + 1;
    return std::nullopt;
}

std::vector<std::string_view> split_date(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one step past the end so that the last part is closed as well. Neighbouring separators
    // yield no empty part: "Sun, 06" gives "Sun" and "06".
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ' || text[i] == ',' || text[i] == '-') {
            if (i > start)
                parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::optional<std::chrono::seconds> time_of_day(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':')
        return std::nullopt;
    auto h = to_int(text.substr(0, 2)), m = to_int(text.substr(3, 2)), s = to_int(text.substr(6, 2));
    // Second 60 is let through for leap seconds; "23:59:60" becomes 24 hours and so lands on
    // midnight of the next day.
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 60)
        return std::nullopt;
    return std::chrono::hours(*h) + std::chrono::minutes(*m) + std::chrono::seconds(*s);
}

}  // namespace

bool is_retried_method(std::string_view method) {
    return method == "GET" || method == "HEAD" || method == "POST";
}

bool is_retried_status(int status) {
    return status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

bool honours_retry_after(int status) {
    return status == 413 || status == 429 || status == 503;
}

bool should_retry_status(std::string_view method, int status, bool has_retry_after) {
    if (!is_retried_method(method))
        return false;
    return is_retried_status(status) || (has_retry_after && honours_retry_after(status));
}

Clock::Duration backoff_wait(int retry) {
    if (retry <= 1)
        return Clock::Duration::zero();
    const double seconds = RETRY_BACKOFF_FACTOR * std::pow(2.0, retry - 1);
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds));
}

std::optional<std::chrono::sys_seconds> parse_http_date(std::string_view text) {
    // IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT", RFC 850 "Sunday, 06-Nov-94 08:49:37 GMT",
    // asctime "Sun Nov  6 08:49:37 1994": split on blanks, commas and dashes alike.
    const auto parts = split_date(trim_view(text));
    std::string_view day, month, year, clock;
    // Both dashed and blank-separated dates ending in GMT give six parts; asctime gives five, with
    // the month before the day and the year last. The weekday in parts[0] is not compared with the
    // date.
    if (parts.size() == 6 && iequals(parts[5], "GMT")) {
        day = parts[1], month = parts[2], year = parts[3], clock = parts[4];
    } else if (parts.size() == 5) {
        month = parts[1], day = parts[2], clock = parts[3], year = parts[4];
    } else {
        return std::nullopt;
    }
    auto d = to_int(day), y = to_int(year);
    auto m = month_number(month);
    auto t = time_of_day(clock);
    // A day beyond 31 must not reach std::chrono::day, which keeps only its low byte (257 is 1).
    if (!d || *d > 31 || !y || !m || !t || (year.size() != 2 && year.size() != 4))
        return std::nullopt;
    int full_year = *y;
    // Two-digit years 69 to 99 become 1969 to 1999, and 00 to 68 become 2000 to 2068, so "94" is
    // 1994.
    if (year.size() == 2)
        full_year += full_year > 68 ? 1900 : 2000;
    const std::chrono::year_month_day date{std::chrono::year(full_year), std::chrono::month(*m),
                                           std::chrono::day(static_cast<unsigned>(*d))};
    // Turns down days the month lacks; sys_days would otherwise carry 30 February over into March.
    if (!date.ok())
        return std::nullopt;
    return std::chrono::sys_days(date) + *t;
}

std::optional<std::chrono::seconds> parse_retry_after(std::string_view value,
                                                      std::chrono::system_clock::time_point now) {
    constexpr std::chrono::seconds longest = std::chrono::hours(24);
    value = trim_view(value);
    if (all_digits(value)) {
        auto seconds = to_int(value);  // nothing beyond nine digits: no sensible wait is that long
        if (!seconds)
            return std::nullopt;
        // "100000" comes back as 86400, still far above RETRY_AFTER_CAP, so the session hands such
        // a reply back.
        return std::min(std::chrono::seconds(*seconds), longest);
    }
    auto date = parse_http_date(value);
    if (!date)
        return std::nullopt;
    // In whole seconds: a date centuries ahead still fits, where nanoseconds would overflow.
    const auto today = std::chrono::floor<std::chrono::seconds>(now);
    if (*date <= today)
        return std::chrono::seconds::zero();
    // As now was rounded down, the wait does not fall short of the date: at 10.9 s, a date at 12 s
    // gives 2 s.
    return std::min(*date - today, longest);
}

}  // namespace quillmar
