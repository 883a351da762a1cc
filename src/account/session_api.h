#pragma once

#include <functional>
#include <string>

#include "account/launcher_state.h"
#include "net/http_session.h"

namespace quillmar {

enum class SessionVerdict {
    confirmed,    // the reply belongs to this installation and is complete
    rejected,     // any failed status, a foreign device or an incomplete reply: drop the token
    unreachable,  // transport failure or a success body that isn't JSON: keep the token
};

struct SessionCheck {
    // Why a reply was rejected, for the reload's messages.
    enum class Refusal { none, status, foreign_device, incomplete };

    SessionVerdict verdict;
    Json reply;  // the parsed reply when confirmed
    int status = 0;
    std::string error_kind;  // the request error's kind when unreachable
    Refusal refusal = Refusal::none;
};

// A session reply belongs to this installation when its deviceId or its device_id equals ours.
bool session_belongs_to_device(const Json& reply, const std::string& device_id);

// The verdict on a reply to GET /api/session that arrived (the rules shared by start-up and the
// reload); never unreachable for a failed status, never confirmed without a complete reply.
SessionCheck judge_session_reply(const HttpResponse& response, const std::string& device_id);

// GET /api/session with the token, judged by judge_session_reply.
SessionCheck check_session(HttpSession& http, const std::string& api_base, const std::string& token,
                           const std::string& device_id, Timeouts timeouts);

// Copies has_avatar, avatar_rev and avatar_url of a login or session reply into the state.
void store_avatar_meta(LauncherState& state, const Json& reply);

// The login's last reply: the success reply (an object with token and username and a readable
// avatar_rev), or UserError with the sentence to show.
Json accept_login_reply(const HttpResponse& response);

// The login with its two-factor step. Returns the success reply (an object with token and
// username and a readable avatar_rev); throws UserError with the sentence to show.
// `ask_totp_code` blocks until the player answers and gives "" when no code was given.
Json perform_login(HttpSession& http, const std::string& api_base, const std::string& nick,
                   const std::string& password, const std::string& device_id,
                   const std::function<std::string()>& ask_totp_code);

}  // namespace quillmar
