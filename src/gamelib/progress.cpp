/*
 * Formats byte and file counts as Russian text for display.
 */
#include "gamelib/progress.h"

namespace quillmar::gamelib {

std::string megabytes_text(std::uint64_t bytes) {
    // Adding half the divisor rounds to the nearest tenth: 1572864 bytes give 15 tenths, shown as
    // "1,5".
    const std::uint64_t tenths = (bytes * 10 + 512 * 1024) / (1024 * 1024);
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " МБ";
}

std::string files_text(std::uint64_t count) {
    // Russian picks the form by the last digit, except for 11 to 14: 21 takes "файл", 22 "файла",
    // but 11 and 12 take "файлов".
    const std::uint64_t tens = count % 100;
    const std::uint64_t ones = count % 10;
    const char* word = "файлов";
    if (ones == 1 && tens != 11)
        word = "файл";
    else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        word = "файла";
    return std::to_string(count) + " " + word;
}

}  // namespace quillmar::gamelib
