#pragma once

#include <string>

#include "core/user_error.h"

namespace quillmar {

// A request that got no usable answer: a UserError of kind network. network_kind() names the
// failure the way messages show it ("ConnectionError", "ConnectTimeout", "ReadTimeout", ...);
// what() is "<network kind>: <the HTTP client's text>".
class RequestError : public UserError {
  public:
    RequestError(std::string kind, const std::string& detail);

    const std::string& network_kind() const { return _kind; }
    const std::string& detail() const { return _detail; }  // the HTTP client's text alone

  private:
    std::string _kind;
    std::string _detail;
};

namespace request_error_kind {
inline constexpr const char* CONNECTION = "ConnectionError";
inline constexpr const char* CONNECT_TIMEOUT = "ConnectTimeout";
inline constexpr const char* READ_TIMEOUT = "ReadTimeout";
inline constexpr const char* BROKEN_BODY = "BrokenBody";
inline constexpr const char* SSL = "SSLError";
inline constexpr const char* TOO_MANY_REDIRECTS = "TooManyRedirects";
inline constexpr const char* INVALID_URL = "InvalidURL";
inline constexpr const char* CANCELLED = "Cancelled";
inline constexpr const char* TOO_LARGE = "TooLarge";
inline constexpr const char* INSECURE_URL = "InsecureURL";
inline constexpr const char* DEADLINE = "DeadlineExceeded";
inline constexpr const char* HTTP_STATUS = "HTTPError";        // a failed status where a success was needed
inline constexpr const char* JSON_DECODE = "JSONDecodeError";  // a body that isn't the JSON asked for
inline constexpr const char* OTHER = "RequestException";
}  // namespace request_error_kind

}  // namespace quillmar
