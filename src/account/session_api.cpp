#include "account/session_api.h"

#include "core/json_input.h"
#include "core/text.h"
#include "core/user_error.h"
#include "net/api_routes.h"
#include "net/request_error.h"
#include "net/response_message.h"

namespace quillmar {

namespace {

constexpr const char* LOGIN_UNREACHABLE = "Не удалось связаться с Quillmar. Проверьте интернет.";

bool string_equals(const Json& reply, const char* key, const std::string& value) {
    auto it = reply.find(key);
    return it != reply.end() && it->is_string() && it->get_ref<const std::string&>() == value;
}

// Absent, null, 0 and other empty values count as revision 0; anything else must be a number.
std::optional<std::int64_t> avatar_revision(const Json& reply) {
    auto it = reply.find("avatar_rev");
    if (it == reply.end() || !truth_value(*it))
        return 0;
    return whole_number(*it);
}

bool is_complete(const Json& reply, std::initializer_list<const char*> required) {
    if (!reply.is_object())
        return false;
    // A token or name that isn't text can't be sent back or shown, so it counts as missing.
    for (const char* key : required) {
        auto it = reply.find(key);
        if (it == reply.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
            return false;
    }
    return avatar_revision(reply).has_value();
}

std::optional<Json> parse_json(const std::string& body) {
    Json parsed = parse_json_limited(body);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::string text_of(const Json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return "";
    return value.dump();
}

}  // namespace

bool session_belongs_to_device(const Json& reply, const std::string& device_id) {
    return reply.is_object() &&
           (string_equals(reply, "deviceId", device_id) || string_equals(reply, "device_id", device_id));
}

SessionCheck judge_session_reply(const HttpResponse& response, const std::string& device_id) {
    using Refusal = SessionCheck::Refusal;
    if (!response.ok())
        return {SessionVerdict::rejected, {}, response.status, "", Refusal::status};
    auto reply = parse_json(response.body);
    if (!reply)
        return {SessionVerdict::unreachable, {}, response.status, request_error_kind::JSON_DECODE};
    if (reply->is_object() && !session_belongs_to_device(*reply, device_id))
        return {SessionVerdict::rejected, {}, response.status, "", Refusal::foreign_device};
    if (!is_complete(*reply, {"username"}))
        return {SessionVerdict::rejected, {}, response.status, "", Refusal::incomplete};
    return {SessionVerdict::confirmed, *reply, response.status, ""};
}

SessionCheck check_session(HttpSession& http, const std::string& api_base, const std::string& token,
                           const std::string& device_id, Timeouts timeouts) {
    HttpResponse response;
    try {
        response =
            http.send(HttpRequest::get(api::url(api_base, api::SESSION)).bearer(token).timeout(timeouts));
    } catch (const RequestError& error) {
        return {SessionVerdict::unreachable, {}, 0, error.network_kind()};
    }
    return judge_session_reply(response, device_id);
}

void store_avatar_meta(LauncherState& state, const Json& reply) {
    const bool has_avatar = truth_value(reply.value("has_avatar", Json()));
    const std::int64_t revision = avatar_revision(reply).value_or(0);
    std::string address = trim(text_of(reply.value("avatar_url", Json())));
    state.has_avatar = has_avatar;
    state.avatar_rev = revision;
    if (has_avatar && address.empty() && !state.username.empty())
        address = api::avatar_path(state.username, revision, api::AvatarName::with_png);
    state.avatar_url = address;
}

Json accept_login_reply(const HttpResponse& response) {
    if (!response.ok())
        throw UserError(response_message(response, "Не удалось войти. Повторите попытку."));
    auto reply = parse_json(response.body);
    if (!reply)
        throw UserError(LOGIN_UNREACHABLE);
    if (!is_complete(*reply, {"token", "username"}))
        throw UserError("Сервер вернул неполный ответ.");
    return *reply;
}

Json perform_login(HttpSession& http, const std::string& api_base, const std::string& nick,
                   const std::string& password, const std::string& device_id,
                   const std::function<std::string()>& ask_totp_code) {
    Json body = {{"username", nick}, {"password", password}, {"device_id", device_id}};
    const std::string url = api::url(api_base, api::LOGIN);
    HttpResponse response;
    try {
        response = http.send(HttpRequest::post_json(url, body));
        if (response.status == 401) {
            std::string message = lower_case(response_message(response, ""));
            bool asks_code = message.find("двухфактор") != std::string::npos ||
                             message.find("2fa") != std::string::npos ||
                             message.find("код") != std::string::npos;
            if (asks_code) {
                std::string code = trim(ask_totp_code());
                if (code.empty())
                    throw UserError("Нужен код двухфакторной защиты.");
                body["totp_code"] = code;
                response = http.send(HttpRequest::post_json(url, body));
            }
        }
    } catch (const RequestError&) {
        throw UserError(LOGIN_UNREACHABLE);
    }
    return accept_login_reply(response);
}

}  // namespace quillmar
