#pragma once

#include <string_view>

namespace quillmar {

// An http:// address whose host is the loopback (127.0.0.0/8, ::1 or localhost): the only
// plain-text addresses the launcher talks to, and only for the stand-in of its services.
bool is_plain_loopback_url(std::string_view url);

}  // namespace quillmar
