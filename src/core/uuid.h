#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// Canonical lower-case 36-character forms.
std::string uuid4();
// Name-based (SHA-1) UUID in the DNS namespace.
std::string uuid5_dns(std::string_view name);

}  // namespace quillmar
