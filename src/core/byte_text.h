#pragma once

#include <cstdint>
#include <string>

namespace quillmar {

inline constexpr std::uint64_t KIB = 1024;
inline constexpr std::uint64_t MIB = KIB * KIB;
inline constexpr std::uint64_t GIB = MIB * KIB;

// Every byte figure on screen goes through here, so all of them read alike whatever the
// process's locale: `bytes` in units of `unit` bytes, with a point and `decimals` places (0 or
// 1), rounded to the nearest and ties to the even one, computed exactly on integers.
std::string byte_figure(std::uint64_t bytes, std::uint64_t unit, int decimals);

// "412/1024 МБ", or with a decimal under 10 MiB, where whole numbers would stand still: "0.4/3.0 МБ".
std::string mebibytes_of(std::uint64_t done, std::uint64_t total);

}  // namespace quillmar
