#include "core/hashing.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/paths.h"

namespace quillmar {

namespace {

constexpr size_t BLOCK = 1 << 20;

class Digest {
  public:
    explicit Digest(const EVP_MD* md) : _ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        if (!_ctx || EVP_DigestInit_ex(_ctx.get(), md, nullptr) != 1)
            throw std::runtime_error("digest init failed");
    }
    void update(const void* data, size_t size) { EVP_DigestUpdate(_ctx.get(), data, size); }
    std::string hex() {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(_ctx.get(), out, &length);
        static const char* digits = "0123456789abcdef";
        std::string text;
        text.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            text.push_back(digits[out[i] >> 4]);
            text.push_back(digits[out[i] & 15]);
        }
        return text;
    }

  private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> _ctx;
};

std::string hash_bytes(const EVP_MD* md, std::string_view bytes) {
    Digest digest(md);
    digest.update(bytes.data(), bytes.size());
    return digest.hex();
}

std::string hash_file(const EVP_MD* md, const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path_utf8(path));
    Digest digest(md);
    std::vector<char> block(BLOCK);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (in.gcount() > 0)
            digest.update(block.data(), static_cast<size_t>(in.gcount()));
    }
    if (in.bad())
        throw std::runtime_error("cannot read " + path_utf8(path));
    return digest.hex();
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    return hash_bytes(EVP_sha256(), bytes);
}
std::string sha1_hex(std::string_view bytes) {
    return hash_bytes(EVP_sha1(), bytes);
}
std::string sha256_file(const std::filesystem::path& path) {
    return hash_file(EVP_sha256(), path);
}
std::string sha1_file(const std::filesystem::path& path) {
    return hash_file(EVP_sha1(), path);
}

struct Sha256Stream::State {
    Digest digest{EVP_sha256()};
};

Sha256Stream::Sha256Stream() : _state(std::make_unique<State>()) {}
Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::update(std::string_view bytes) {
    _state->digest.update(bytes.data(), bytes.size());
}

std::string Sha256Stream::hex() {
    std::string text = _state->digest.hex();
    _state = std::make_unique<State>();
    return text;
}

}  // namespace quillmar
