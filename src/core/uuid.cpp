#include "core/uuid.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: bcrypt.h and OpenSSL's headers depend on it.
#include <bcrypt.h>
#else
#include <sys/random.h>

#include <cerrno>
#endif

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace quillmar {

namespace {

using Bytes = std::array<unsigned char, 16>;

std::string format(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(digits[b[i] >> 4]);
        text.push_back(digits[b[i] & 15]);
    }
    return text;
}

void stamp(Bytes& b, int version) {
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | (version << 4));
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
}

}  // namespace

// The operating system's own source: OpenSSL's generator costs millions of instructions to seed
// on first use, and a first start makes a device id before its window shows.
void fill_random(Bytes& b) {
#ifdef _WIN32
    if (BCryptGenRandom(nullptr, b.data(), static_cast<ULONG>(b.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG) !=
        0)
        throw std::runtime_error("no secure random source");
#else
    for (std::size_t got = 0; got < b.size();) {
        const ssize_t n = ::getrandom(b.data() + got, b.size() - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("no secure random source");
        got += static_cast<std::size_t>(n);
    }
#endif
}

std::string uuid4() {
    Bytes b;
    fill_random(b);
    stamp(b, 4);
    return format(b);
}

std::string uuid5_dns(std::string_view name) {
    // 6ba7b810-9dad-11d1-80b4-00c04fd430c8
    static const unsigned char dns_namespace[16] = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                                    0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
    EVP_DigestUpdate(ctx, dns_namespace, sizeof dns_namespace);
    EVP_DigestUpdate(ctx, name.data(), name.size());
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    Bytes b;
    std::copy(digest, digest + 16, b.begin());
    stamp(b, 5);
    return format(b);
}

}  // namespace quillmar
