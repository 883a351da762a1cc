#include "net/http_types.h"

#include <algorithm>
#include <stdexcept>

namespace quillmar {

void HttpHeaders::add(std::string name, std::string value) {
    _fields.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::set(std::string name, std::string value) {
    std::erase_if(_fields, [&](const Field& field) { return iequals(field.first, name); });
    add(std::move(name), std::move(value));
}

std::optional<std::string> HttpHeaders::get(std::string_view name) const {
    for (const auto& [key, value] : _fields)
        if (iequals(key, name))
            return value;
    return std::nullopt;
}

HttpRequest HttpRequest::get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

HttpRequest HttpRequest::head(std::string url) {
    HttpRequest request = get(std::move(url));
    request.method = "HEAD";
    return request;
}

HttpRequest HttpRequest::post(std::string url) {
    HttpRequest request = get(std::move(url));
    request.method = "POST";
    return request;
}

HttpRequest HttpRequest::post_json(std::string url, const Json& body) {
    HttpRequest request = post(std::move(url));
    request.body = body.dump(-1, ' ', true);
    request.headers.set("Content-Type", "application/json");
    return request;
}

HttpRequest& HttpRequest::bearer(std::string_view token) {
    headers.set("Authorization", "Bearer " + std::string(token));
    return *this;
}

bool is_safe_header_value(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7f;
    });
}

HttpRequest& HttpRequest::header(std::string name, std::string value) {
    if (!is_safe_header_value(name) || !is_safe_header_value(value))
        throw std::invalid_argument("a control character in the header " + name);
    headers.set(std::move(name), std::move(value));
    return *this;
}

HttpRequest& HttpRequest::timeout(Timeouts value) {
    timeouts = value;
    return *this;
}

}  // namespace quillmar
