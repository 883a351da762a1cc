#include "net/url_rules.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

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
    for (char& c : value)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return value;
}

std::unique_ptr<CURLU, UrlFree> parse(std::string_view text) {
    std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK)
        return nullptr;
    return url;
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

}  // namespace quillmar
