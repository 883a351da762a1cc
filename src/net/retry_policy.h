#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "core/clock.h"

namespace quillmar {

// The shared session's retry policy, as pure rules so that they can be checked case by case.
inline constexpr int RETRY_TOTAL = 3;  // so at most four attempts
inline constexpr double RETRY_BACKOFF_FACTOR = 0.5;

bool is_retried_method(std::string_view method);
bool is_retried_status(int status);
bool honours_retry_after(int status);

// A status is retried when the method is, and the status is in the retried list or carries a
// usable Retry-After that its status honours (so a 413 with Retry-After is retried too).
bool should_retry_status(std::string_view method, int status, bool has_retry_after);

// The wait before retry number `retry` (1-based): none before the first, then
// factor * 2^(retry - 1): 1 s, 2 s.
Clock::Duration backoff_wait(int retry);

// Retry-After as whole seconds or an HTTP date (IMF-fixdate, RFC 850 or asctime form). A date
// in the past waits nothing. Nothing for a value that is neither.
std::optional<Clock::Duration> parse_retry_after(std::string_view value,
                                                 std::chrono::system_clock::time_point now);
std::optional<std::chrono::system_clock::time_point> parse_http_date(std::string_view text);

}  // namespace quillmar
