#include "account/token_protection.h"

#include <iostream>
#include <mutex>
#include <utility>

#include "core/base64.h"
#include "core/utf8.h"

namespace quillmar {

namespace {
constexpr std::string_view DPAPI_PREFIX = "dpapi:";

// substr stops at the text's end, so a text shorter than the prefix compares unequal instead of
// reading past it.
bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
}  // namespace

// A vault call can take seconds when nobody answers, and saves happen often: what the vault
// holds is remembered, and after one unanswered call the run goes on without it.
struct TokenCrypter::Vault {
    std::shared_ptr<TokenVault> vault;
    // Held across the vault call itself, so a second save waits for the first one's outcome and
    // then sees its result in `known` or given_up.
    std::mutex mutex;
    // Device id and the token the vault is known to hold for it ("" for none).
    std::optional<std::pair<std::string, std::string>> known;
    bool given_up = false;

    // Runs with the mutex already held by keep or recall, and std::mutex can't be locked twice by
    // one thread, so it must not lock again.
    void give_up(const std::string& reason) {
        given_up = true;
        known.reset();
        std::cerr << "quillmar: the secret service is unavailable (" << reason
                  << "); the sign-in is not kept and the next start asks for the password" << std::endl;
    }

    std::string keep(const std::string& token, const std::string& device_id) {
        std::lock_guard lock(mutex);
        if (given_up || device_id.empty())
            return "";
        // An empty `known` is unequal to any pair, so the vault is asked. After keep("t", "id") a
        // second identical save returns the marker without a call, while keep("", "id") clears the
        // entry and remembers ("id", "").
        if (known != std::pair(device_id, token)) {
            auto reply = token.empty() ? vault->clear(device_id) : vault->store(device_id, token);
            if (!reply.ok) {
                give_up(reply.error);
                return "";
            }
            known.emplace(device_id, token);
        }
        return token.empty() ? "" : std::string(VAULT_MARKER);
    }

    void note_empty(const std::string& device_id) {
        std::lock_guard lock(mutex);
        if (!given_up && !device_id.empty())
            known.emplace(device_id, "");
    }

    std::string recall(const std::string& device_id) {
        std::lock_guard lock(mutex);
        if (given_up || device_id.empty())
            return "";
        // What it is known to hold needs no call: under a device id made at this start, nothing.
        if (known && known->first == device_id)
            return known->second;
        auto reply = vault->lookup(device_id);
        if (!reply.ok) {
            give_up(reply.error);
            return "";
        }
        if (reply.secret && !is_valid_utf8(*reply.secret)) {
            known.reset();  // so that the next save replaces or clears it
            return "";
        }
        known.emplace(device_id, reply.secret.value_or(""));
        return known->second;
    }
};

TokenCrypter::TokenCrypter(std::shared_ptr<TokenVault> vault) : _vault(std::make_shared<Vault>()) {
    _vault->vault = std::move(vault);
}

TokenCrypter system_token_crypter() {
    if (platform::system_secret_keeping() == platform::SecretKeeping::secret_service)
        return TokenCrypter(secret_service_vault());
    return TokenCrypter(&platform::dpapi_crypt);
}

std::string protect_token(const std::string& token, const TokenCrypter& crypter,
                          const std::string& device_id) {
    if (crypter._vault)
        return crypter._vault->keep(token, device_id);
    // Calling an empty std::function throws, so a default-made crypter stops here and keeps
    // nothing.
    if (token.empty() || !crypter._seal)
        return "";
    std::optional<std::string> blob;
    try {
        blob = crypter._seal(token, platform::CryptDirection::protect);
    } catch (...) {
        return "";
    }
    if (!blob)
        return "";
    return std::string(DPAPI_PREFIX) + base64_encode(*blob);
}

void note_new_device_id(const TokenCrypter& crypter, const std::string& device_id) {
    if (crypter._vault)
        crypter._vault->note_empty(device_id);
}

std::string unprotect_token(const std::string& stored, const TokenCrypter& crypter,
                            const std::string& device_id) {
    if (stored.empty())
        return "";
    if (crypter._vault) {
        if (starts_with(stored, VAULT_MARKER))
            return crypter._vault->recall(device_id);
        // A blob sealed on Windows opens nowhere else.
        return starts_with(stored, DPAPI_PREFIX) ? "" : stored;
    }
    if (!starts_with(stored, DPAPI_PREFIX))
        return stored;
    if (!crypter._seal)
        return "";
    auto blob = base64_decode(std::string_view(stored).substr(DPAPI_PREFIX.size()));
    if (!blob)
        return "";
    std::optional<std::string> plain;
    try {
        plain = crypter._seal(*blob, platform::CryptDirection::unprotect);
    } catch (...) {
        return "";
    }
    if (!plain || !is_valid_utf8(*plain))
        return "";
    return *plain;
}

}  // namespace quillmar
