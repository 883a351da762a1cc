#include "session/server_list.h"

#include "net/request_error.h"

namespace quillmar {

void refresh_servers(Context& ctx, Timeouts timeouts) {
    const std::string token = ctx.auth_token();
    if (token.empty())
        return;
    std::optional<ServerList> servers = fetch_servers(*ctx.http, ctx.api_base, token, timeouts);
    if (!servers)
        return;
    const Json saved_id =
        ctx.state.with([](LauncherState& s) { return s.selected_server_id.value_or(Json()); });
    auto choice = ctx.servers.replace(std::move(*servers), saved_id);
    if (choice) {
        Json id = choice->value("id", Json());
        ctx.state.update([&](LauncherState& s) { s.selected_server_id = id; });
    }
}

std::optional<ServerInfo> server_to_join(Context& ctx) {
    if (!ctx.state.with([](LauncherState& s) { return s.settings.auto_connect; }))
        return std::nullopt;
    if (auto selected = ctx.servers.selected())
        return selected;
    if (ctx.servers.servers().empty()) {
        try {
            refresh_servers(ctx);
        } catch (const RequestError&) {
            // Without a list the game simply starts without joining a server.
        }
    }
    if (auto selected = ctx.servers.selected())
        return selected;
    const ServerList servers = ctx.servers.servers();
    if (servers.empty())
        return std::nullopt;
    return servers.front();
}

}  // namespace quillmar
