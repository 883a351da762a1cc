#pragma once

#include <cstdint>
#include <filesystem>

namespace quillmar {

// A log another process appends to, kept within `limit` bytes while it grows: once past it, the
// file is cut back to its first half and its newest quarter, whole lines each, with a line
// between them saying that output was cut there. The writer must append (O_APPEND), so that its next line
// lands after the kept part. Returns whether it cut; failures leave the file as it was.
bool bound_log_file(const std::filesystem::path& log, std::uint64_t limit);

}  // namespace quillmar
