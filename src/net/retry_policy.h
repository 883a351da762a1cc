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

// The longest Retry-After the session waits for; a longer one hands the reply back instead.
inline constexpr std::chrono::seconds RETRY_AFTER_CAP{60};

// Retry-After as whole seconds or an HTTP date (IMF-fixdate, RFC 850 or asctime form). A date
// in the past waits nothing; waits beyond a day read as a day, so no date can overflow.
// Nothing for a value that is neither.
std::optional<std::chrono::seconds> parse_retry_after(std::string_view value,
                                                      std::chrono::system_clock::time_point now);
std::optional<std::chrono::sys_seconds> parse_http_date(std::string_view text);

}  // namespace quillmar
