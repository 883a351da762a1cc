#include "gamelib/progress.h"

namespace quillmar::gamelib {

std::string megabytes_text(std::uint64_t bytes) {
    const std::uint64_t tenths = (bytes * 10 + 512 * 1024) / (1024 * 1024);
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " МБ";
}

}  // namespace quillmar::gamelib
