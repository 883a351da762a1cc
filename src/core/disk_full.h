#pragma once

#include <system_error>

namespace quillmar {

inline constexpr const char* DISK_FULL = "Не хватает места на диске. Освободи место и попробуй снова.";

// Whether a failed write ran out of room (a full disk or a used-up quota), as the system's own
// error code tells it: errno on Linux, GetLastError() on Windows.
bool is_disk_full(int system_error);
bool is_disk_full(const std::error_code& error);

// UserError(DISK_FULL) of kind disk.
[[noreturn]] void throw_disk_full();

}  // namespace quillmar
