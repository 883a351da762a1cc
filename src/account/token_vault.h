#pragma once

#include <memory>
#include <string>

#include "platform/secret_service.h"

namespace quillmar {

// Holds the token outside the state file, found again by the installation's device id. Every
// call says whether the vault answered; a lookup that finds nothing is an answer.
class TokenVault {
  public:
    virtual ~TokenVault() = default;
    virtual platform::SecretReply store(const std::string& device_id, const std::string& token) = 0;
    virtual platform::SecretReply lookup(const std::string& device_id) = 0;
    virtual platform::SecretReply clear(const std::string& device_id) = 0;
};

// The desktop's secret service, under the schema "org.quillmar.Launcher" and the attribute
// "device_id".
std::shared_ptr<TokenVault> secret_service_vault();

}  // namespace quillmar
