#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace quillmar::devserver {

struct SessionBinding {
    std::string username;
    std::string device_id;  // the device the session was opened from
    bool game_ticket = false;
    std::chrono::steady_clock::time_point expires = std::chrono::steady_clock::time_point::max();
};

// Launcher tokens and the short-lived game tickets issued from them.
class SessionStore {
  public:
    static constexpr std::chrono::seconds TICKET_LIFETIME{300};

    std::string open(const std::string& username, const std::string& device_id);
    std::string issue_ticket(const SessionBinding& owner);
    std::optional<SessionBinding> find(const std::string& token) const;
    void revoke_all();

  private:
    mutable std::mutex _mutex;
    std::map<std::string, SessionBinding> _tokens;
};

}  // namespace quillmar::devserver
