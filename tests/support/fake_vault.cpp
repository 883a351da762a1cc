#include "support/fake_vault.h"

namespace quillmar::test {

namespace {
platform::SecretReply reply(bool ok, std::optional<std::string> secret = std::nullopt) {
    platform::SecretReply reply;
    reply.ok = ok;
    reply.secret = std::move(secret);
    if (!ok)
        reply.error = "nobody home";
    return reply;
}
}  // namespace

bool FakeVault::answer() {
    ++calls;
    return answering;
}

platform::SecretReply FakeVault::store(const std::string& device_id, const std::string& token) {
    if (!answer())
        return reply(false);
    tokens[device_id] = token;
    return reply(true);
}

platform::SecretReply FakeVault::lookup(const std::string& device_id) {
    if (!answer())
        return reply(false);
    auto found = tokens.find(device_id);
    return reply(true, found == tokens.end() ? std::nullopt : std::optional(found->second));
}

platform::SecretReply FakeVault::clear(const std::string& device_id) {
    if (!answer())
        return reply(false);
    tokens.erase(device_id);
    return reply(true);
}

}  // namespace quillmar::test
