#include "provision/launcher_url.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

#include "core/text.h"
#include "net/http_types.h"

namespace quillmar {

namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlFree>;

// A part of the URL, or nothing when the URL has none.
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

}  // namespace

std::string resolve_launcher_url(std::string_view reference, std::string_view api_base) {
    const std::string text = trim(reference);
    if (text.empty())
        return {};
    Url base(curl_url());
    Url resolved(curl_url());
    if (!base || !resolved)
        return {};
    const std::string root = std::string(api_base) + "/";
    if (curl_url_set(base.get(), CURLUPART_URL, root.c_str(), 0) != CURLUE_OK ||
        curl_url_set(resolved.get(), CURLUPART_URL, root.c_str(), 0) != CURLUE_OK)
        return {};
    // With a URL already in the handle, setting another one resolves it as a reference.
    // Spaces and non-ASCII bytes are percent-encoded on the way in.
    if (curl_url_set(resolved.get(), CURLUPART_URL, text.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) != CURLUE_OK)
        return {};
    const Origin origin = origin_of(resolved.get());
    if (!origin.scheme || !iequals(*origin.scheme, "https") || !origin.same_as(origin_of(base.get())))
        return {};
    return part(resolved.get(), CURLUPART_URL).value_or("");
}

}  // namespace quillmar
