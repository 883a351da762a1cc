#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillmar::devserver {

// name ("/"-separated) and bytes
using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// A ZIP archive in memory, deflated, with a fixed time stamp so the same entries always give
// the same bytes (and so the same digest).
std::string make_zip(const ZipEntries& entries);

}  // namespace quillmar::devserver
