#include <gtest/gtest.h>

#include "net/retry_policy.h"

namespace quillmar {
namespace {

using std::chrono::seconds;

struct StatusCase {
    const char* method;
    int status;
    bool has_retry_after;
    bool retried;
};

TEST(RetryPolicy, WhichAnswersAreRetried) {
    const StatusCase cases[] = {
        {"GET", 503, false, true},    {"GET", 429, false, true},  {"GET", 500, false, true},
        {"GET", 502, false, true},    {"GET", 504, false, true},  {"HEAD", 503, false, true},
        {"POST", 502, false, true},   {"GET", 501, false, false}, {"GET", 404, false, false},
        {"GET", 401, false, false},   {"GET", 200, false, false}, {"GET", 413, false, false},
        {"GET", 413, true, true},     {"GET", 404, true, false},  {"PUT", 503, false, false},
        {"DELETE", 503, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(should_retry_status(c.method, c.status, c.has_retry_after), c.retried)
            << c.method << " " << c.status << " retry-after=" << c.has_retry_after;
}

TEST(RetryPolicy, BackoffIsNoneThenDoubling) {
    EXPECT_EQ(backoff_wait(1), Clock::Duration::zero());
    EXPECT_EQ(backoff_wait(2), seconds(1));
    EXPECT_EQ(backoff_wait(3), seconds(2));
}

TEST(RetryPolicy, RetryAfterValues) {
    // 2024-03-01 12:00:00 UTC
    const auto now = std::chrono::sys_days(std::chrono::year(2024) / 3 / 1) + std::chrono::hours(12);
    struct Case {
        const char* value;
        std::optional<std::chrono::seconds> wait;
    };
    const Case cases[] = {
        {"5", seconds(5)},
        {" 120 ", seconds(120)},
        {"0", seconds(0)},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"soon", std::nullopt},
        {"", std::nullopt},
        {"99999999999", std::nullopt},
        {"Fri, 01 Mar 2024 12:00:07 GMT", seconds(7)},
        {"Friday, 01-Mar-24 12:00:30 GMT", seconds(30)},
        {"Fri Mar  1 12:01:00 2024", seconds(60)},
        {"fri, 01 mar 2024 12:00:07 gmt", seconds(7)},
        {"Fri, 01 Mar 2024 11:00:00 GMT", seconds(0)},  // already past
        {"Fri, 30 Feb 2024 12:00:00 GMT", std::nullopt},
        // caught by the fuzz target: days that wrapped around to the first of the month
        {"Fri, 257 Mar 2024 12:00:07 GMT", std::nullopt},
        {"Fri Mar 257 12:00:07 2024", std::nullopt},
        {"Fri, 01 Mar 2024 25:00:00 GMT", std::nullopt},
        {"Fri, 01 Mar 2024 12:00:07 CET", std::nullopt},
        // Far ahead: no overflow, and no wait longer than a day.
        {"999999999", std::chrono::hours(24)},
        {"Mon, 01 Jan 2300 00:00:00 GMT", std::chrono::hours(24)},
        {"Fri, 02 Mar 2024 12:00:00 GMT", std::chrono::hours(24)},
        {"Fri, 02 Mar 2024 11:59:59 GMT", std::chrono::hours(24) - seconds(1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_retry_after(c.value, now), c.wait) << '"' << c.value << '"';
}

}  // namespace
}  // namespace quillmar
