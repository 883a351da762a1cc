#include "account/token_protection.h"

#include "core/base64.h"
#include "core/utf8.h"

namespace quillmar {

namespace {
constexpr std::string_view PREFIX = "dpapi:";
}

TokenCrypter system_token_crypter() {
    return &platform::dpapi_crypt;
}

std::string protect_token(const std::string& token, const TokenCrypter& crypter) {
    if (token.empty())
        return "";
    std::optional<std::string> blob;
    try {
        blob = crypter(token, platform::CryptDirection::protect);
    } catch (...) {
        return "";
    }
    if (!blob)
        return "";
    return std::string(PREFIX) + base64_encode(*blob);
}

std::string unprotect_token(const std::string& stored, const TokenCrypter& crypter) {
    if (stored.empty())
        return "";
    if (stored.rfind(PREFIX, 0) != 0)
        return stored;
    auto blob = base64_decode(std::string_view(stored).substr(PREFIX.size()));
    if (!blob)
        return "";
    std::optional<std::string> plain;
    try {
        plain = crypter(*blob, platform::CryptDirection::unprotect);
    } catch (...) {
        return "";
    }
    if (!plain || !is_valid_utf8(*plain))
        return "";
    return *plain;
}

}  // namespace quillmar
