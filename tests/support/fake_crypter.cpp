#include "support/fake_crypter.h"

namespace quillmar::test {

namespace {
constexpr std::string_view MAGIC = "FAKE";
}

std::optional<std::string> fake_seal(std::string_view bytes, platform::CryptDirection direction) {
    if (direction == platform::CryptDirection::protect) {
        std::string blob(MAGIC);
        for (char c : bytes)
            blob.push_back(static_cast<char>(~c));
        return blob;
    }
    if (bytes.substr(0, MAGIC.size()) != MAGIC)
        return std::nullopt;
    std::string plain;
    for (char c : bytes.substr(MAGIC.size()))
        plain.push_back(static_cast<char>(~c));
    return plain;
}

TokenCrypter fake_crypter() {
    return &fake_seal;
}

TokenCrypter unavailable_crypter() {
    return
        [](std::string_view, platform::CryptDirection) -> std::optional<std::string> { return std::nullopt; };
}

}  // namespace quillmar::test
