#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quillmar {

// Lower-case hexadecimal digests. The file forms read in 1 MiB blocks and throw
// std::runtime_error when the file can't be read.
std::string sha256_hex(std::string_view bytes);
std::string sha1_hex(std::string_view bytes);
std::string sha256_file(const std::filesystem::path& path);
std::string sha1_file(const std::filesystem::path& path);

// SHA-256 fed piece by piece, for bytes that are hashed on their way to disk.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void update(std::string_view bytes);
    // The digest of everything fed so far; the stream starts over afterwards.
    std::string hex();

private:
    struct State;
    std::unique_ptr<State> _state;
};

}  // namespace quillmar
