#include "core/hashing.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/paths.h"

namespace quillmar {

namespace {

// Most pack files are a few KiB: a larger block, made for each file, costs more than its reads.
constexpr size_t BLOCK = 64 * 1024;

const EVP_MD* message_digest(DigestAlgorithm algorithm) {
    return algorithm == DigestAlgorithm::sha1 ? EVP_sha1() : EVP_sha256();
}

bool is_lower_hex(std::string_view text, size_t length) {
    return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

bool is_sha1_hex(std::string_view text) {
    return is_lower_hex(text, 40);
}

bool is_sha256_hex(std::string_view text) {
    return is_lower_hex(text, 64);
}

bool Digest::well_formed() const {
    return algorithm == DigestAlgorithm::sha1 ? is_sha1_hex(hex) : is_sha256_hex(hex);
}

struct DigestStream::State {
    using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
    const EVP_MD* md;
    Context context{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

DigestStream::DigestStream(DigestAlgorithm algorithm) : _state(std::make_unique<State>()) {
    _state->md = message_digest(algorithm);
    reset();
}

DigestStream::~DigestStream() = default;

void DigestStream::reset() {
    if (!_state->context || EVP_DigestInit_ex(_state->context.get(), _state->md, nullptr) != 1)
        throw std::runtime_error("digest init failed");
}

void DigestStream::update(std::string_view bytes) {
    EVP_DigestUpdate(_state->context.get(), bytes.data(), bytes.size());
}

std::string DigestStream::hex() const {
    // Finished on a copy, so the stream can go on (a resumed download hashes its head first).
    State::Context copy{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), _state->context.get()) != 1)
        throw std::runtime_error("digest copy failed");
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(copy.get(), out, &length);
    static const char* digits = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(digits[out[i] >> 4]);
        text.push_back(digits[out[i] & 15]);
    }
    return text;
}

std::string digest_hex(DigestAlgorithm algorithm, std::string_view bytes) {
    DigestStream stream(algorithm);
    stream.update(bytes);
    return stream.hex();
}

std::string file_digest_hex(DigestAlgorithm algorithm, const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path_utf8(path));
    DigestStream stream(algorithm);
    const auto block = std::make_unique_for_overwrite<char[]>(BLOCK);
    while (in) {
        in.read(block.get(), static_cast<std::streamsize>(BLOCK));
        if (in.gcount() > 0)
            stream.update(std::string_view(block.get(), static_cast<size_t>(in.gcount())));
    }
    if (in.bad())
        throw std::runtime_error("cannot read " + path_utf8(path));
    return stream.hex();
}

bool file_matches(const std::filesystem::path& path, const Digest& digest,
                  std::optional<std::uint64_t> size) {
    std::error_code error;
    if (!digest.well_formed() || !std::filesystem::is_regular_file(path, error))
        return false;
    if (size && std::filesystem::file_size(path, error) != *size)
        return false;
    try {
        return file_digest_hex(digest.algorithm, path) == digest.hex;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace quillmar
