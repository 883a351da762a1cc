/*
 * Gives each secret-service call the same failed reply without looking at its arguments, and names
 * DPAPI as the way secrets are kept.
 */
#include "platform/secret_service.h"

namespace quillmar::platform {

namespace {
// `ok` stays false, which sets this apart from a lookup that worked but found nothing.
SecretReply unavailable() {
    SecretReply reply;
    reply.error = "Windows has no secret service";
    return reply;
}
}  // namespace

SecretKeeping system_secret_keeping() {
    return SecretKeeping::dpapi;
}

SecretReply secret_store(const SecretKey&, std::string_view, std::string_view, std::chrono::milliseconds) {
    return unavailable();
}

SecretReply secret_lookup(const SecretKey&, std::chrono::milliseconds) {
    return unavailable();
}

SecretReply secret_clear(const SecretKey&, std::chrono::milliseconds) {
    return unavailable();
}

}  // namespace quillmar::platform
