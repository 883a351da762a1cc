/*
 * Wraps an OpenSSL digest context: the constructor starts it, updates feed it in order, and
 * reading the hex text finishes it. No update may follow that, and the text can be taken once.
 */
#include "gamelib/sha1_stream.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace quillmar::gamelib {

struct Sha1Stream::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha1Stream::Sha1Stream() : _state(std::make_unique<State>()) {
    // If this throws, the already built state member is destroyed and frees the context.
    if (!_state->context || EVP_DigestInit_ex(_state->context, EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("SHA-1 is not available");
}

// Defined here because the unique_ptr needs the complete State type to delete it.
Sha1Stream::~Sha1Stream() = default;

void Sha1Stream::update(std::string_view bytes) {
    EVP_DigestUpdate(_state->context, bytes.data(), bytes.size());
}

std::string Sha1Stream::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(_state->context, digest, &length);
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so byte 0xa3 becomes "a3" and the 20 bytes of SHA-1 give 40 characters.
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

}  // namespace quillmar::gamelib
