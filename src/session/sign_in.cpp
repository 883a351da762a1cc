#include "session/sign_in.h"

#include <utility>

#include "core/text.h"
#include "net/request_error.h"
#include "session/server_list.h"

namespace quillmar {

using namespace std::chrono_literals;

namespace {

std::pair<std::string, std::string> token_and_device(Context& ctx) {
    return ctx.state.with([](LauncherState& s) { return std::pair{s.auth_token(), s.device_id}; });
}

// A confirmed session reply: the nick as the server writes it, with the avatar's fields.
std::string store_confirmed(Context& ctx, const Json& reply) {
    std::string nick = reply["username"].get<std::string>();
    ctx.state.update([&](LauncherState& s) {
        s.username = nick;
        store_avatar_meta(s, reply);
    });
    ctx.authenticated = true;
    return nick;
}

SoftReloadOutcome reload_refused(const SessionCheck& check) {
    using Kind = SoftReloadOutcome::Kind;
    switch (check.refusal) {
        case SessionCheck::Refusal::status:
            if (check.status == 401 || check.status == 403)
                return {Kind::reauth, "", ""};
            return {Kind::failure, "Сессия недоступна (" + std::to_string(check.status) + ")", ""};
        case SessionCheck::Refusal::foreign_device:
            return {Kind::failure, "Сессия не подходит этому устройству", ""};
        default:
            return {Kind::failure, "Не удалось обновить сессию", ""};
    }
}

}  // namespace

std::string token_to_check(Context& ctx) {
    return ctx.state.with([](LauncherState& s) {
        // Stored back only when trimmed: a token still sealed is no blank one to drop.
        if (std::string trimmed = trim(s.auth_token()); trimmed != s.auth_token())
            s.set_auth_token(std::move(trimmed));
        return s.auth_token();
    });
}

bool signed_in(Context& ctx) {
    return ctx.authenticated && !trim(ctx.auth_token()).empty();
}

std::optional<CheckAnswer> check_stored_session(Context& ctx, const std::atomic<int>& newest,
                                                int generation) {
    const auto [token, device_id] = token_and_device(ctx);
    const SessionCheck check = check_session(*ctx.http, ctx.api_base, token, device_id, {4s, 8s});
    if (newest != generation)
        return std::nullopt;
    switch (check.verdict) {
        case SessionVerdict::confirmed:
            return CheckAnswer{check.verdict, store_confirmed(ctx, check.reply)};
        case SessionVerdict::rejected:
            sign_out(ctx);
            ctx.state.save();
            return CheckAnswer{check.verdict, {}};
        case SessionVerdict::unreachable:
            return CheckAnswer{check.verdict, {}};
    }
    return std::nullopt;
}

std::string log_in(Context& ctx, const std::string& nick, const std::string& password,
                   const std::function<std::string()>& ask_totp_code) {
    const std::string device_id = ctx.state.with([](LauncherState& s) { return s.device_id; });
    const Json reply = perform_login(*ctx.http, ctx.api_base, nick, password, device_id, ask_totp_code);
    const std::string server_nick = reply["username"].get<std::string>();
    ctx.state.update([&](LauncherState& s) {
        s.set_auth_token(reply["token"].get<std::string>());
        s.username = server_nick;
        store_avatar_meta(s, reply);
    });
    ctx.authenticated = true;
    return server_nick;
}

SoftReloadOutcome soft_reload(Context& ctx) {
    using Kind = SoftReloadOutcome::Kind;
    const Timeouts timeouts{3s, 5s};
    try {
        const auto [token, device_id] = token_and_device(ctx);
        // The same verdict as the start-up check; only the words and the 401/403 way out differ.
        const SessionCheck check = check_session(*ctx.http, ctx.api_base, token, device_id, timeouts);
        switch (check.verdict) {
            case SessionVerdict::unreachable:
                return {Kind::failure, "Нет связи с Quillmar", ""};
            case SessionVerdict::rejected:
                return reload_refused(check);
            case SessionVerdict::confirmed:
                break;
        }
        const std::string username = store_confirmed(ctx, check.reply);
        try {
            refresh_servers(ctx, timeouts);
        } catch (const RequestError&) {
            // The session is fine; the old list stays.
        }
        return {Kind::success, "", username};
    } catch (const std::exception&) {
        return {Kind::failure, "Не удалось обновить сессию", ""};
    }
}

void sign_out(Context& ctx) {
    ctx.state.with([](LauncherState& s) { s.set_auth_token({}); });
    ctx.authenticated = false;
}

}  // namespace quillmar
