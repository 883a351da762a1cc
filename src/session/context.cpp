#include "session/context.h"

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

}  // namespace quillmar
