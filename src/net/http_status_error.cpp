#include "net/http_status_error.h"

namespace quillmar {

namespace {

std::string describe(int status, const std::string& url) {
    const char* side = status >= 500 ? " Server Error" : status >= 400 ? " Client Error" : " Error";
    return std::to_string(status) + side + " for url: " + url;
}

}  // namespace

HttpStatusError::HttpStatusError(int status, const std::string& url, std::string body)
    : RequestError(request_error_kind::HTTP_STATUS, describe(status, url)),
      _status(status),
      _body(std::move(body)) {}

void require_success(const HttpResponse& response, const std::string& url) {
    if (!response.ok())
        throw HttpStatusError(response.status, response.url.empty() ? url : response.url, response.body);
}

}  // namespace quillmar
