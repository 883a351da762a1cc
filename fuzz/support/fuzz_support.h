#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "account/token_protection.h"
#include "core/json_rules.h"

namespace quillmar::fuzz {

// A property the target checks has failed: prints it and aborts, so libFuzzer keeps the input.
[[noreturn]] void fail(std::string_view what, std::string_view detail = {});

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
    if (!holds)
        fail(what, detail);
}

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// One folder per fuzzing process under the system's temporary folder, emptied before every
// input and removed when the process ends, so a long run never piles files up.
class Scratch {
  public:
    explicit Scratch(std::string_view target);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // The folder, empty.
    const std::filesystem::path& fresh();
    const std::filesystem::path& path() const { return _path; }

  private:
    std::filesystem::path _path;
};

void write_bytes(const std::filesystem::path& path, std::string_view bytes);
std::string read_bytes(const std::filesystem::path& path);

// How many containers are open at the value's deepest point, counted without recursion.
int json_depth(const Json& value);

// The depth rule, against the library's own parser: parse_json_limited takes exactly the text
// without a NUL that the library takes and whose value nests no deeper than JSON_DEPTH_LIMIT, and
// gives the same value; everything else it refuses as malformed, in both of its forms (the
// throwing one with a parse error and nothing else).
void check_depth_rule(std::string_view text);

// Reversible "protection" with a marker, refusing blobs it didn't make, as DPAPI refuses another
// user's; enough for the stored token's round trip.
TokenCrypter marker_crypter();

}  // namespace quillmar::fuzz
