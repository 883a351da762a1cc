#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace quillmar {

inline constexpr const char* DISK_FULL = "Не хватает места на диске. Освободи место и попробуй снова.";

// A figure for the player: whole МБ below a gibibyte, ГБ with one decimal above.
std::string space_figure(std::uint64_t bytes);
// "Не хватает места на диске: нужно 2.4 ГБ, свободно 0.8 ГБ. Освободи место и попробуй снова."
std::string space_refusal(std::uint64_t need, std::uint64_t free);

// Whether a failed write ran out of room (a full disk or a used-up quota), as the system's own
// error code tells it: errno on Linux, GetLastError() on Windows.
bool is_disk_full(int system_error);
bool is_disk_full(const std::error_code& error);

// UserError(DISK_FULL) of kind disk.
[[noreturn]] void throw_disk_full();

}  // namespace quillmar
