#pragma once

#include <string>
#include <string_view>

#include "net/http_types.h"

namespace quillmar {

// The text to show for a failed call: the body's "detail" when it is a non-empty string,
// otherwise the fallback. Never throws on odd bodies.
std::string response_message(const HttpResponse& response, std::string_view fallback);

}  // namespace quillmar
