#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace quillmar {

inline constexpr std::string_view UNKNOWN_ERROR = "unknown error";

// What a caught exception says: what() of a std::exception, or `fallback` when it says nothing
// or is of another type.
std::string exception_text(const std::exception_ptr& failure, std::string_view fallback = UNKNOWN_ERROR);

}  // namespace quillmar
