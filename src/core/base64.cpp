/*
 * Wraps OpenSSL's EVP block functions with the input checks and length corrections they leave to
 * the caller.
 */
#include "core/base64.h"

#include <openssl/evp.h>

namespace quillmar {

std::string base64_encode(std::string_view bytes) {
    // Every started group of 3 bytes takes 4 characters, so 4 bytes give 8. The NUL that
    // EVP_EncodeBlock appends lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(written));
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    // Checked here because EVP_DecodeBlock tolerates surrounding white space; an "=" before the
    // final padding is refused too.
    for (char c : text.substr(0, text.size() - padding)) {
        bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '+' || c == '/';
        if (!alphabet)
            return std::nullopt;
    }
    // Room for the padding as well: "TQ==" decodes to 3 bytes, and taking off 2 leaves 1.
    std::string out(3 * (text.size() / 4), '\0');
    int written =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (written < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes.
    out.resize(static_cast<size_t>(written) - padding);
    return out;
}

}  // namespace quillmar
