#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quillmar {

// Turns bytes into their protected form and back; nothing when unavailable or failed.
// The real one is the platform's DPAPI; tests pass their own.
using TokenCrypter =
    std::function<std::optional<std::string>(std::string_view bytes, platform::CryptDirection direction)>;

TokenCrypter system_token_crypter();

// "" for an empty token or when protection fails, otherwise "dpapi:" + Base64 of the blob.
std::string protect_token(const std::string& token, const TokenCrypter& crypter);

// The plain token, or "". Text without the "dpapi:" prefix is taken as a plain token.
std::string unprotect_token(const std::string& stored, const TokenCrypter& crypter);

}  // namespace quillmar
