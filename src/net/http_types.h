#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"

#include "core/constants.h"
#include "core/json_rules.h"

namespace quillmar {

// Header fields in the order they came; names compare without regard to case.
class HttpHeaders {
  public:
    using Field = std::pair<std::string, std::string>;

    void add(std::string name, std::string value);
    // Replaces every field of that name.
    void set(std::string name, std::string value);
    // The first field of that name.
    std::optional<std::string> get(std::string_view name) const;
    bool contains(std::string_view name) const { return get(name).has_value(); }
    const std::vector<Field>& fields() const { return _fields; }
    void clear() { _fields.clear(); }

  private:
    std::vector<Field> _fields;
};

// Connect: until the connection (TLS included) is up. Read: the longest silence while
// waiting for or receiving the answer, measured to about a second. Total: the longest one
// attempt may take. Low speed: once connected, fewer than low_speed_bytes moved in any stretch
// of low_speed_window counts as silence too, so a server that trickles a byte now and then
// can't hold a transfer for the hours its total allows.
struct Timeouts {
    std::chrono::milliseconds connect = std::chrono::seconds(API_TIMEOUT_SECONDS);
    std::chrono::milliseconds read = std::chrono::seconds(API_TIMEOUT_SECONDS);
    std::chrono::milliseconds total = std::chrono::minutes(10);
    std::uint64_t low_speed_bytes = 64 * 1024;
    std::chrono::milliseconds low_speed_window = std::chrono::seconds(60);
};

// The most a reply body may hold unless the request allows more: far above any metadata.
inline constexpr std::uint64_t DEFAULT_MAX_BODY = 64ull << 20;
// The most kept of the body of a reply whose status is 400 or above, whatever the request
// allows: plenty for a `detail`. The rest is never read, so an endless error reply costs nothing.
inline constexpr std::size_t ERROR_BODY_CEILING = 16 * 1024;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;  // sent for POST, also when empty
    Timeouts timeouts;
    // GET and POST always follow redirects; HEAD only when asked. Only to https, or to http on
    // the loopback when the address asked was already that (the stand-in).
    bool head_follows_redirects = false;
    // A longer body ends the call with RequestError kind "TooLarge" (an error reply's body is
    // cut to ERROR_BODY_CEILING instead).
    std::uint64_t max_body = DEFAULT_MAX_BODY;
    // Once requested, a transfer or a wait between attempts ends with kind "Cancelled".
    std::stop_token stop;

    static HttpRequest get(std::string url);
    static HttpRequest head(std::string url);
    static HttpRequest post(std::string url);
    static HttpRequest post_json(std::string url, const Json& body);

    HttpRequest& bearer(std::string_view token);
    // A value with a control character (a line break would start a header of its own) throws
    // std::invalid_argument: callers check what they take from outside with
    // is_safe_header_value first.
    HttpRequest& header(std::string name, std::string value);
    HttpRequest& timeout(Timeouts value);
};

// Whether text may be sent as a header's value as it stands: no control character but the tab.
bool is_safe_header_value(std::string_view value);

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::string body;
    std::string url;  // where the answer came from, after redirects

    bool ok() const { return status > 0 && status < 400; }
};

// Receives a streamed body chunk by chunk; returning false stops the transfer.
using ChunkSink = std::function<bool(std::string_view chunk)>;
// Hears the status and headers of a streamed answer before its first chunk.
using HeadSink = std::function<void(int status, const HttpHeaders& headers)>;

}  // namespace quillmar
