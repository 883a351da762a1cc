#pragma once

#include "account/token_protection.h"

namespace quillmar::test {

// Stands in for DPAPI: "protects" by flipping every byte and refuses blobs it didn't make,
// as DPAPI refuses another user's blob.
std::optional<std::string> fake_seal(std::string_view bytes, platform::CryptDirection direction);
TokenCrypter fake_crypter();

// Protection unavailable, as DPAPI is on every system but Windows.
TokenCrypter unavailable_crypter();

}  // namespace quillmar::test
