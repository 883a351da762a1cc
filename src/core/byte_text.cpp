#include "core/byte_text.h"

namespace quillmar {

std::string byte_figure(std::uint64_t bytes, std::uint64_t unit, int decimals) {
    const std::uint64_t scale = decimals > 0 ? 10 : 1;
    // The remainder times ten fits in 64 bits for any unit up to GIB, and so does the quotient
    // times ten for any unit from KIB.
    const std::uint64_t remainder = bytes % unit * scale;
    std::uint64_t scaled = bytes / unit * scale + remainder / unit;
    const std::uint64_t left = remainder % unit;
    if (2 * left > unit || (2 * left == unit && scaled % 2 == 1))
        ++scaled;
    if (scale == 1)
        return std::to_string(scaled);
    return std::to_string(scaled / 10) + "." + std::to_string(scaled % 10);
}

std::string mebibytes_of(std::uint64_t done, std::uint64_t total) {
    const int decimals = total < 10 * MIB ? 1 : 0;
    return byte_figure(done, MIB, decimals) + "/" + byte_figure(total, MIB, decimals) + " МБ";
}

}  // namespace quillmar
