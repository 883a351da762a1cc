#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "account/token_vault.h"
#include "platform/platform.h"

namespace quillmar {

// Turns bytes into their sealed form and back (DPAPI); nothing when unavailable or failed.
using SealFunction =
    std::function<std::optional<std::string>(std::string_view bytes, platform::CryptDirection direction)>;

// What the state file holds when the vault keeps the token.
inline constexpr std::string_view VAULT_MARKER = "secret-service:";

// How the token is kept at rest: sealed into the state file by a seal function ("dpapi:" + Base64
// of the blob), or held by a vault under the installation's device id while the file keeps only
// VAULT_MARKER. An empty crypter keeps nothing. Copies share the vault and what it is known to
// hold, so a save whose token didn't change doesn't ask the vault again.
class TokenCrypter {
  public:
    TokenCrypter() = default;

    template <typename Seal>
    requires std::is_invocable_r_v<std::optional<std::string>, Seal&, std::string_view,
                                   platform::CryptDirection>
    TokenCrypter(Seal seal) : _seal(std::move(seal)) {}  // implicit: DPAPI's function and lambdas convert

    explicit TokenCrypter(std::shared_ptr<TokenVault> vault);

  private:
    struct Vault;

    friend std::string protect_token(const std::string&, const TokenCrypter&, const std::string&);
    friend std::string unprotect_token(const std::string&, const TokenCrypter&, const std::string&);
    friend void note_new_device_id(const TokenCrypter&, const std::string&);

    SealFunction _seal;
    std::shared_ptr<Vault> _vault;
};

// DPAPI on Windows; elsewhere the desktop's secret service.
TokenCrypter system_token_crypter();

// The text the state file keeps for the token: "" for an empty token or when it can't be kept,
// otherwise "dpapi:" + Base64 of the blob, or VAULT_MARKER once the vault holds it. With a vault,
// an empty token also empties the vault, and once the vault fails to answer it isn't asked again
// this run (one line on stderr says so).
std::string protect_token(const std::string& token, const TokenCrypter& crypter,
                          const std::string& device_id = {});

// Tells the crypter that `device_id` was made just now, so its vault holds nothing under it and the
// first save without a token need not ask the vault to let go of one.
void note_new_device_id(const TokenCrypter& crypter, const std::string& device_id);

// The plain token, or "". Text without a prefix the crypter knows is taken as a plain token.
std::string unprotect_token(const std::string& stored, const TokenCrypter& crypter,
                            const std::string& device_id = {});

}  // namespace quillmar
