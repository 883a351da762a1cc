#pragma once

// The desktop's secret service (the freedesktop Secret Service over D-Bus, through libsecret): the
// user's keyring keeps a secret under a schema name and one attribute. Windows has none; there
// every call reports the service unavailable.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quillmar::platform {

// How this system keeps a secret of the user at rest: sealed by DPAPI into the caller's own
// file (Windows), or held by the desktop's secret service.
enum class SecretKeeping { dpapi, secret_service };
SecretKeeping system_secret_keeping();

struct SecretKey {
    std::string schema;     // e.g. "org.quillmar.Launcher"
    std::string attribute;  // the one attribute that tells this program's items apart
    std::string value;
};

struct SecretReply {
    bool ok = false;                    // the service answered and did what was asked
    std::optional<std::string> secret;  // lookups: the secret, nothing when none is kept
    std::string error;                  // why not, when !ok
};

// Each call gives up after `timeout` and reports it: the session bus may take the connection
// and never answer, and the keyring may wait for a prompt nobody sees. The default
// collection is used (the login keyring); clearing what isn't there is no error.
SecretReply secret_store(const SecretKey& key, std::string_view label, std::string_view secret,
                         std::chrono::milliseconds timeout);
SecretReply secret_lookup(const SecretKey& key, std::chrono::milliseconds timeout);
SecretReply secret_clear(const SecretKey& key, std::chrono::milliseconds timeout);

}  // namespace quillmar::platform
