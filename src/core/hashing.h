#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillmar {

enum class DigestAlgorithm { sha1, sha256 };

// A digest a file must have: lower-case hexadecimal of the algorithm's length.
struct Digest {
    DigestAlgorithm algorithm = DigestAlgorithm::sha256;
    std::string hex;

    static Digest sha1(std::string hex) { return {DigestAlgorithm::sha1, std::move(hex)}; }
    static Digest sha256(std::string hex) { return {DigestAlgorithm::sha256, std::move(hex)}; }
    // Whether `hex` has the algorithm's length and only lower-case hexadecimal digits.
    bool well_formed() const;
};

bool is_sha1_hex(std::string_view text);
bool is_sha256_hex(std::string_view text);

// Bytes hashed piece by piece on their way to disk.
class DigestStream {
  public:
    explicit DigestStream(DigestAlgorithm algorithm);
    ~DigestStream();
    DigestStream(const DigestStream&) = delete;
    DigestStream& operator=(const DigestStream&) = delete;

    void update(std::string_view bytes);
    // The digest of everything fed so far; the stream goes on unchanged.
    std::string hex() const;
    // Starts over, as if nothing had been fed.
    void reset();

  private:
    struct State;
    std::unique_ptr<State> _state;
};

// The file forms read in 1 MiB blocks and throw std::runtime_error when the file can't be read.
std::string digest_hex(DigestAlgorithm algorithm, std::string_view bytes);
std::string file_digest_hex(DigestAlgorithm algorithm, const std::filesystem::path& path);

inline std::string sha256_hex(std::string_view bytes) {
    return digest_hex(DigestAlgorithm::sha256, bytes);
}
inline std::string sha1_hex(std::string_view bytes) {
    return digest_hex(DigestAlgorithm::sha1, bytes);
}
inline std::string sha256_file(const std::filesystem::path& path) {
    return file_digest_hex(DigestAlgorithm::sha256, path);
}
inline std::string sha1_file(const std::filesystem::path& path) {
    return file_digest_hex(DigestAlgorithm::sha1, path);
}

// The file is a regular file with the size (when given) and the digest; an unreadable file
// does not match.
bool file_matches(const std::filesystem::path& path, const Digest& digest,
                  std::optional<std::uint64_t> size = std::nullopt);

}  // namespace quillmar
