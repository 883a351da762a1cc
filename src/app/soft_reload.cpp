#include "app/soft_reload.h"

#include "account/session_api.h"
#include "net/request_error.h"
#include "session/server_list.h"

namespace quillmar {

using namespace std::chrono_literals;
using Kind = SoftReloadOutcome::Kind;

SoftReloadOutcome soft_reload_worker(Context& ctx) {
    const Timeouts timeouts{3s, 5s};
    try {
        const auto [token, device_id] = ctx.state.with([](LauncherState& s) {
            return std::pair{s.auth_token, s.device_id};
        });
        // The same verdict as the start-up check; only the words and the 401/403 way out differ.
        const SessionCheck check = check_session(*ctx.http, ctx.api_base, token, device_id, timeouts);
        switch (check.verdict) {
            case SessionVerdict::unreachable:
                return {Kind::failure, "Нет связи с Quillmar", ""};
            case SessionVerdict::rejected:
                switch (check.refusal) {
                    case SessionCheck::Refusal::status:
                        if (check.status == 401 || check.status == 403)
                            return {Kind::reauth, "", ""};
                        return {Kind::failure, "Сессия недоступна (" + std::to_string(check.status) + ")",
                                ""};
                    case SessionCheck::Refusal::foreign_device:
                        return {Kind::failure, "Сессия не подходит этому устройству", ""};
                    default:
                        return {Kind::failure, "Не удалось обновить сессию", ""};
                }
            case SessionVerdict::confirmed:
                break;
        }
        const std::string username = check.reply["username"].get<std::string>();
        ctx.state.update([&](LauncherState& s) {
            s.username = username;
            store_avatar_meta(s, check.reply);
        });
        ctx.authenticated = true;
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

}  // namespace quillmar
