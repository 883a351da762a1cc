/*
 * Answers sign-in, session checks and game-ticket requests from the fixed demo accounts and one
 * shared SessionStore. A login opens a session and hands out its token; the other two routes find
 * that session again by the bearer token. A malformed login body gets a 422, while wrong
 * credentials and unusable tokens get a 401.
 */
#include "devserver/demo_accounts.h"
#include "devserver/routes.h"

namespace quillmar::devserver {

namespace {

// Shaped like a validation error of a typical Python API: `detail` is a list here.
void reply_invalid(httplib::Response& response, const std::string& field, const std::string& message) {
    reply_json(
        response,
        {{"detail", Json::array({{{"loc", {"body", field}}, {"msg", message}, {"type", "value_error"}}})}},
        422);
}

// Login and the session check both build their reply from this, so the launcher reads the same
// account fields either way.
Json account_reply(const DemoAccount& account) {
    Json reply = {{"username", account.username},
                  {"has_avatar", account.has_avatar},
                  {"avatar_rev", account.avatar_rev}};
    // The address is relative and carries the revision, as in "/api/public/avatar/Steve.png?v=3",
    // so a new revision makes a new address. Alex has an avatar too but gets no avatar_url.
    if (account.has_avatar && account.sends_avatar_url)
        reply["avatar_url"] =
            "/api/public/avatar/" + account.username + ".png?v=" + std::to_string(account.avatar_rev);
    return reply;
}

void login(const httplib::Request& request, httplib::Response& response, SessionStore& sessions) {
    // With exceptions turned off, unparsable text becomes a discarded value, which isn't an object
    // and so ends in the 422 below.
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
        reply_invalid(response, "body", "a JSON object is required");
        return;
    }
    for (const char* field : {"username", "password", "device_id"}) {
        // contains() has to come first: indexing a const object by a key it lacks is undefined.
        if (!body.contains(field) || !body[field].is_string() || body[field].get<std::string>().empty()) {
            reply_invalid(response, field, "field required");
            return;
        }
    }
    // Only the type is checked here; whether a code is needed depends on the account, which isn't
    // known yet.
    if (body.contains("totp_code") && !body["totp_code"].is_string()) {
        reply_invalid(response, "totp_code", "a string is required");
        return;
    }
    const DemoAccount* account = find_account(body["username"]);
    // An unknown nick and a wrong password get the same answer.
    if (!account || body["password"] != account->password) {
        reply_detail(response, 401, "Неверный ник или пароль.");
        return;
    }
    // Asked for only once the password matches. A missing code and a wrong one get different
    // texts, so the launcher can tell when to ask for it.
    if (!account->totp_code.empty()) {
        if (!body.contains("totp_code")) {
            reply_detail(response, 401, "Требуется код двухфакторной защиты.");
            return;
        }
        if (body["totp_code"] != account->totp_code) {
            reply_detail(response, 401, "Неверный код двухфакторной защиты.");
            return;
        }
    }
    Json reply = account_reply(*account);
    // The session is opened under the account's own spelling: a login as "steve" is stored as
    // "Steve".
    reply["token"] = sessions.open(account->username, body["device_id"]);
    reply_json(response, reply);
}

// The device id is the one the session was opened from: another installation using the same
// token sees an id that isn't its own.
void session(const httplib::Request& request, httplib::Response& response, SessionStore& sessions) {
    auto binding = sessions.find(bearer_token(request));
    const DemoAccount* account = binding ? find_account(binding->username) : nullptr;
    if (!account) {
        reply_detail(response, 401, "Сессия не найдена или истекла.");
        return;
    }
    Json reply = account_reply(*account);
    reply["deviceId"] = binding->device_id;
    reply["device_id"] = binding->device_id;
    reply_json(response, reply);
}

void game_ticket(const httplib::Request& request, httplib::Response& response, SessionStore& sessions) {
    auto binding = sessions.find(bearer_token(request));
    if (!binding || binding->game_ticket) {
        reply_detail(response, 401, "Сессия не найдена или истекла.");
        return;
    }
    reply_json(response, {{"token", sessions.issue_ticket(*binding)},
                          {"expires_in", SessionStore::TICKET_LIFETIME.count()}});
}

}  // namespace

void add_auth_routes(Router& router, RouteContext& context) {
    // The handlers capture the store itself through this reference, so they work after this
    // function returns, but the store must outlive the router.
    SessionStore& sessions = context.sessions;
    router.post("/api/auth/login",
                [&sessions](const auto& request, auto& response) { login(request, response, sessions); });
    router.get("/api/session",
               [&sessions](const auto& request, auto& response) { session(request, response, sessions); });
    router.post("/api/auth/game-ticket", [&sessions](const auto& request, auto& response) {
        game_ticket(request, response, sessions);
    });
}

}  // namespace quillmar::devserver
