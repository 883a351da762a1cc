/*
 * Checks the stored session again and refreshes what depends on it. Token and device id are copied
 * out of the state store, and the reply must pass every test before anything is changed. Then the
 * name and avatar members are saved, the context is marked authenticated and the server list is
 * fetched. Standard exceptions end as a failure outcome.
 */
#include "account/soft_reload.h"

#include "account/context.h"
#include "account/session_api.h"
#include "core/json_input.h"
#include "net/api_routes.h"
#include "net/request_error.h"

namespace quillmar {

using namespace std::chrono_literals;
using Kind = SoftReloadOutcome::Kind;

SoftReloadOutcome soft_reload_worker(Context& ctx) {
    const Timeouts timeouts{3s, 5s};
    try {
        const auto [token, device_id] = ctx.state.with([](LauncherState& s) {
            return std::pair{string_member(s, "auth_token"), string_member(s, "device_id")};
        });
        HttpResponse response = ctx.http->send(
            HttpRequest::get(api::url(ctx.api_base, api::SESSION)).bearer(token).timeout(timeouts));
        // Only these two statuses ask for a new login; a 500, for example, is a plain failure and
        // leaves the record as it was.
        if (response.status == 401 || response.status == 403)
            return {Kind::reauth, "", ""};
        if (!response.ok())
            return {Kind::failure, "Сессия недоступна (" + std::to_string(response.status) + ")", ""};
        Json reply = parse_json_limited(response.body);
        if (reply.is_discarded())
            return {Kind::failure, "Нет связи с Quillmar", ""};
        if (reply.is_object() && !session_belongs_to_device(reply, device_id))
            return {Kind::failure, "Сессия не подходит этому устройству", ""};
        if (!reply.is_object() || !reply.contains("username") || !reply["username"].is_string())
            return {Kind::failure, "Не удалось обновить сессию", ""};
        const std::string username = reply["username"].get<std::string>();
        ctx.state.update([&](LauncherState& s) {
            // Goes first because store_avatar_meta builds its fallback address from the name in
            // the state.
            s["username"] = username;
            store_avatar_meta(s, reply);
        });
        ctx.authenticated = true;
        try {
            refresh_servers(ctx, timeouts);
        } catch (const RequestError&) {
            // The session is fine; the old list stays.
        }
        return {Kind::success, "", username};
    } catch (const RequestError&) {
        return {Kind::failure, "Нет связи с Quillmar", ""};
    } catch (const std::exception&) {
        return {Kind::failure, "Не удалось обновить сессию", ""};
    }
}

}  // namespace quillmar
