#include "account/token_vault.h"

namespace quillmar {

namespace {

// A keyring answers in milliseconds; this much only covers starting one on demand. Saves wait
// for it under the state's lock, so it must stay short.
constexpr std::chrono::milliseconds SECRET_SERVICE_TIMEOUT{3000};

class SecretServiceVault final : public TokenVault {
  public:
    platform::SecretReply store(const std::string& device_id, const std::string& token) override {
        return platform::secret_store(key(device_id), "Quillmar Launcher sign-in", token,
                                      SECRET_SERVICE_TIMEOUT);
    }
    platform::SecretReply lookup(const std::string& device_id) override {
        return platform::secret_lookup(key(device_id), SECRET_SERVICE_TIMEOUT);
    }
    platform::SecretReply clear(const std::string& device_id) override {
        return platform::secret_clear(key(device_id), SECRET_SERVICE_TIMEOUT);
    }

  private:
    static platform::SecretKey key(const std::string& device_id) {
        return {.schema = "org.quillmar.Launcher", .attribute = "device_id", .value = device_id};
    }
};

}  // namespace

std::shared_ptr<TokenVault> secret_service_vault() {
    return std::make_shared<SecretServiceVault>();
}

}  // namespace quillmar
