#include "servers/server_stats.h"

#include <chrono>
#include <exception>

#include "core/byte_text.h"
#include "core/json_input.h"
#include "core/json_rules.h"
#include "net/api_routes.h"
#include "net/http_session.h"

namespace quillmar {

namespace {

// Integers in decimal and strings unchanged; any other value as its JSON text.
std::string figure(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// A limit that is absent, null, "" or 0 (false counts as 0) is not shown.
bool shows_limit(const Json& limit) {
    if (limit.is_null())
        return false;
    if (limit.is_string())
        return !limit.get_ref<const std::string&>().empty();
    if (limit.is_boolean())
        return limit.get<bool>();
    if (limit.is_number())
        return limit.get<double>() != 0;
    return true;
}

Timeouts seconds(int count) {
    const auto limit = std::chrono::seconds(count);
    return Timeouts{limit, limit};
}

}  // namespace

std::string fmt_bytes(std::int64_t count) {
    if (count < static_cast<std::int64_t>(KIB))
        return std::string(NO_FIGURE);
    const auto bytes = static_cast<std::uint64_t>(count);
    if (bytes >= GIB)
        return byte_figure(bytes, GIB, 1) + " ГБ";
    if (bytes >= MIB)
        return byte_figure(bytes, MIB, 0) + " МБ";
    return byte_figure(bytes, KIB, 0) + " КБ";
}

std::string online_text(int status, std::string_view body) {
    if (status >= 400)
        return std::string(NO_FIGURE);
    const Json reply = parse_json_limited(body);
    if (!reply.is_object())
        return std::string(NO_DATA);
    const auto online = reply.find("online");
    if (online == reply.end() || online->is_null())
        return std::string(NO_DATA);
    const auto limit = reply.find("max_players");
    if (limit != reply.end() && shows_limit(*limit))
        return figure(*online) + " / " + figure(*limit);
    return figure(*online);
}

std::string pack_size_text(HttpSession& http, const BootstrapUrlSource& bootstrap_url) {
    try {
        const std::string url = bootstrap_url ? bootstrap_url() : std::string();
        if (url.empty())
            return std::string(NO_FIGURE);
        HttpRequest request = HttpRequest::head(url).timeout(seconds(PACK_SIZE_TIMEOUT_SECONDS));
        request.head_follows_redirects = true;
        const HttpResponse reply = http.send(request);
        // The length of an error page is not the archive's.
        if (!reply.ok())
            return std::string(NO_FIGURE);
        const auto header = reply.headers.get("Content-Length");
        const auto length = header ? parse_whole_number(*header) : std::optional<std::int64_t>(0);
        if (!length || *length == 0)
            return std::string(NO_FIGURE);
        return fmt_bytes(*length);
    } catch (const std::exception&) {
        return std::string(NO_FIGURE);
    }
}

std::string public_online_text(HttpSession& http, const std::string& api_base) {
    try {
        const HttpResponse reply = http.send(HttpRequest::get(api::url(api_base, api::PUBLIC_STATUS))
                                                 .timeout(seconds(PUBLIC_STATUS_TIMEOUT_SECONDS)));
        return online_text(reply.status, reply.body);
    } catch (const std::exception&) {
        return std::string(NO_DATA);
    }
}

ServerStats load_stats(HttpSession& http, const std::string& api_base,
                       const BootstrapUrlSource& bootstrap_url) {
    return ServerStats{pack_size_text(http, bootstrap_url), public_online_text(http, api_base)};
}

}  // namespace quillmar
