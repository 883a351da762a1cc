#include "core/disk_space.h"

#include <cerrno>

#include "core/byte_text.h"
#include "core/user_error.h"

namespace quillmar {

namespace {

#ifdef _WIN32
constexpr int WIN_HANDLE_DISK_FULL = 39;  // ERROR_HANDLE_DISK_FULL
constexpr int WIN_DISK_FULL = 112;        // ERROR_DISK_FULL
#endif

}  // namespace

bool is_disk_full(int system_error) {
#ifdef _WIN32
    // The C runtime and libarchive's Windows writer report errno values too.
    return system_error == WIN_DISK_FULL || system_error == WIN_HANDLE_DISK_FULL || system_error == ENOSPC;
#else
    return system_error == ENOSPC || system_error == EDQUOT;
#endif
}

bool is_disk_full(const std::error_code& error) {
    if (error.category() == std::generic_category())
        return error == std::errc::no_space_on_device;
    return error.category() == std::system_category() && is_disk_full(error.value());
}

std::string space_figure(std::uint64_t bytes) {
    if (bytes < GIB)
        return byte_figure(bytes, MIB, 0) + " МБ";
    return byte_figure(bytes, GIB, 1) + " ГБ";
}

std::string space_refusal(std::uint64_t need, std::uint64_t free) {
    return "Не хватает места на диске: нужно " + space_figure(need) + ", свободно " + space_figure(free) +
           ". Освободи место и попробуй снова.";
}

void throw_disk_full() {
    throw UserError(DISK_FULL, ErrorKind::disk);
}

}  // namespace quillmar
