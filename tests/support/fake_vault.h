#pragma once

#include <map>
#include <string>

#include "account/token_vault.h"

namespace quillmar::test {

// An in-memory secret service that counts what it is asked. With `answering` false every call
// fails, as when no secret service runs.
class FakeVault : public TokenVault {
  public:
    std::map<std::string, std::string> tokens;  // by device id
    bool answering = true;
    int calls = 0;

    platform::SecretReply store(const std::string& device_id, const std::string& token) override;
    platform::SecretReply lookup(const std::string& device_id) override;
    platform::SecretReply clear(const std::string& device_id) override;

  private:
    bool answer();
};

}  // namespace quillmar::test
