#pragma once

#include <string>

#include "net/http_types.h"
#include "net/request_error.h"

namespace quillmar {

// A reply whose status is 400 or above where the caller needs a success. Kind "HTTPError",
// what() "HTTPError: 404 Client Error for url: https://…".
class HttpStatusError : public RequestError {
  public:
    HttpStatusError(int status, const std::string& url, std::string body = {});

    int status() const { return _status; }
    // The start of the reply's body (HttpSession keeps at most ERROR_BODY_CEILING bytes of it).
    const std::string& body() const { return _body; }

  private:
    int _status;
    std::string _body;
};

// Throws HttpStatusError unless the reply succeeded.
void require_success(const HttpResponse& response, const std::string& url);

}  // namespace quillmar
