#pragma once

#include <ctime>
#include <string>

namespace quillmar {

// `when` in the machine's own time zone, written with strftime's `format` (at most 63 bytes
// of result); for names and lines a person reads.
std::string local_time_text(std::time_t when, const char* format);

}  // namespace quillmar
