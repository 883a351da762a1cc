#pragma once

#include <string>

#include "net/http_types.h"
#include "net/request_error.h"

namespace quillmar {

// A reply whose status is 400 or above where the caller needs a success. Kind "HTTPError",
// what() "HTTPError: 404 Client Error for url: https://…".
class HttpStatusError : public RequestError {
  public:
    HttpStatusError(int status, const std::string& url);

    int status() const { return _status; }

  private:
    int _status;
};

// Throws HttpStatusError unless the reply succeeded.
void require_success(const HttpResponse& response, const std::string& url);

}  // namespace quillmar
