#include "devserver/session_store.h"

#include <algorithm>

#include "core/uuid.h"

namespace quillmar::devserver {

namespace {

std::string new_token(const char* prefix) {
    std::string id = uuid4();
    id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
    return prefix + id;
}

}  // namespace

std::string SessionStore::open(const std::string& username, const std::string& device_id) {
    std::string token = new_token("qlt_");
    std::lock_guard lock(_mutex);
    _tokens[token] = SessionBinding{username, device_id, false};
    return token;
}

std::string SessionStore::issue_ticket(const SessionBinding& owner) {
    std::string ticket = new_token("qgt_");
    std::lock_guard lock(_mutex);
    _tokens[ticket] = SessionBinding{owner.username, owner.device_id, true,
                                     std::chrono::steady_clock::now() + TICKET_LIFETIME};
    return ticket;
}

std::optional<SessionBinding> SessionStore::find(const std::string& token) const {
    std::lock_guard lock(_mutex);
    auto found = _tokens.find(token);
    if (found == _tokens.end() || found->second.expires <= std::chrono::steady_clock::now())
        return std::nullopt;
    return found->second;
}

void SessionStore::revoke_all() {
    std::lock_guard lock(_mutex);
    _tokens.clear();
}

}  // namespace quillmar::devserver
