#include "net/url_rules.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

#include "core/text.h"

namespace quillmar {

namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::optional<std::string> url_part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text)
        return std::nullopt;
    std::string value(text);
    curl_free(text);
    return lower_ascii(value);
}

std::unique_ptr<CURLU, UrlFree> parse(std::string_view text) {
    std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK)
        return nullptr;
    return url;
}

// A part as written (the origin compares its host without regard to case itself), or nothing.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text)
        return std::nullopt;
    std::string copy(text);
    curl_free(text);
    return copy;
}

struct Origin {
    std::optional<std::string> scheme, user, password, host, port;

    bool same_as(const Origin& other) const {
        auto same_text = [](const std::optional<std::string>& a, const std::optional<std::string>& b) {
            return a.has_value() == b.has_value() && (!a || iequals(*a, *b));
        };
        return same_text(scheme, other.scheme) && user == other.user && password == other.password &&
               same_text(host, other.host) && port == other.port;
    }
};

Origin origin_of(CURLU* url) {
    return {part(url, CURLUPART_SCHEME), part(url, CURLUPART_USER), part(url, CURLUPART_PASSWORD),
            part(url, CURLUPART_HOST), part(url, CURLUPART_PORT)};
}

enum class Reach { same_origin, any_web };

}  // namespace

// The API base + "/", parsed, with its origin.
struct LauncherUrls::Base {
    std::unique_ptr<CURLU, UrlFree> url;
    Origin origin;

    explicit Base(std::string_view api_base) : url(curl_url()) {
        const std::string root = without_trailing_slashes(api_base) + "/";
        if (url && curl_url_set(url.get(), CURLUPART_URL, root.c_str(), 0) == CURLUE_OK)
            origin = origin_of(url.get());
        else
            url.reset();
    }
};

namespace {

std::string resolve(std::string_view reference, const LauncherUrls::Base& base, Reach reach) {
    const std::string text = trim(reference);
    if (text.empty() || !base.url)
        return {};
    std::unique_ptr<CURLU, UrlFree> resolved(curl_url_dup(base.url.get()));
    if (!resolved)
        return {};
    // With a URL already in the handle, setting another one resolves it as a reference.
    // Spaces and non-ASCII bytes are percent-encoded on the way in.
    if (curl_url_set(resolved.get(), CURLUPART_URL, text.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) != CURLUE_OK)
        return {};
    const Origin origin = origin_of(resolved.get());
    const bool allowed =
        reach == Reach::same_origin
            ? origin.scheme && iequals(*origin.scheme, "https") && origin.same_as(base.origin)
            : origin.scheme && (iequals(*origin.scheme, "https") || iequals(*origin.scheme, "http"));
    if (!allowed)
        return {};
    return part(resolved.get(), CURLUPART_URL).value_or("");
}

std::string resolve(std::string_view reference, std::string_view api_base, Reach reach) {
    return resolve(reference, LauncherUrls::Base(api_base), reach);
}

bool is_loopback_host(const std::string& host) {
    // "127.example.org" is a name, not the loopback: digits and dots only.
    const bool numeric = host.find_first_not_of("0123456789.") == std::string::npos;
    return host == "localhost" || host == "[::1]" || (numeric && host.rfind("127.", 0) == 0);
}

}  // namespace

bool is_plain_loopback_url(std::string_view text) {
    auto url = parse(text);
    if (!url)
        return false;
    const auto scheme = url_part(url.get(), CURLUPART_SCHEME);
    const auto host = url_part(url.get(), CURLUPART_HOST);
    return scheme == "http" && host && is_loopback_host(*host);
}

std::string resolve_launcher_url(std::string_view reference, std::string_view api_base) {
    return resolve(reference, api_base, Reach::same_origin);
}

LauncherUrls::LauncherUrls(std::string_view api_base) : _base(std::make_shared<const Base>(api_base)) {}

std::string LauncherUrls::resolve(std::string_view reference) const {
    return quillmar::resolve(reference, *_base, Reach::same_origin);
}

std::string picture_url(std::string_view reference, std::string_view api_base) {
    const std::string text = trim(reference);
    const std::string scheme = lower_ascii(std::string_view(text).substr(0, 8));
    if (scheme.starts_with("http://") || scheme.starts_with("https://"))
        return resolve(text, api_base, Reach::any_web);
    // A path, however many slashes lead it: "//img/a.png" names no other host here.
    const size_t start = text.find_first_not_of('/');
    if (start == std::string::npos)
        return {};
    return resolve(std::string_view(text).substr(start), api_base, Reach::any_web);
}

}  // namespace quillmar
