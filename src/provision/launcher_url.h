#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// Resolves `reference` (trimmed) against `api_base` + "/" the way RFC 3986 resolves a
// reference, and keeps the result only when it is https on the very origin of `api_base`
// (host compared without regard to case, same port and user part). Refused or blank: "".
std::string resolve_launcher_url(std::string_view reference, std::string_view api_base);

}  // namespace quillmar
