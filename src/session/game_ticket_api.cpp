#include "session/game_ticket_api.h"

#include <utility>

#include "core/json_input.h"
#include "core/json_rules.h"
#include "core/user_error.h"
#include "net/api_routes.h"
#include "net/response_message.h"
#include "session/sign_in.h"

namespace quillmar {

namespace {

[[noreturn]] void fail(std::string_view message) {
    throw UserError(std::string(message));
}

Json parse_body(const HttpResponse& response) {
    return parse_json_limited(response.body);
}

std::string issue_ticket(Context& ctx, const std::string& token) {
    const HttpResponse response =
        ctx.http->send(HttpRequest::post(api::url(ctx.api_base, api::GAME_TICKET)).bearer(token));
    if (response.status == 401) {
        sign_out(ctx);
        ctx.state.save();
        fail(LAUNCHER_SESSION_EXPIRED);
    }
    if (!response.ok())
        throw UserError(response_message(response, TICKET_NOT_ISSUED));
    // A ticket that isn't text can't be handed to the game.
    std::string ticket = string_member(parse_body(response), "token");
    if (ticket.empty())
        fail(INCOMPLETE_TICKET);
    return ticket;
}

std::string confirmed_device_id(Context& ctx, const std::string& ticket) {
    const HttpResponse response =
        ctx.http->send(HttpRequest::get(api::url(ctx.api_base, api::SESSION)).bearer(ticket));
    if (response.status != 200)
        fail(TICKET_REFUSED);
    const Json reply = parse_body(response);
    std::string device_id = string_member(reply, "device_id");
    if (device_id.empty())
        device_id = string_member(reply, "deviceId");
    if (device_id.empty())
        fail(NO_GAME_DEVICE_ID);
    return device_id;
}

}  // namespace

std::string write_vexom_session(Context& ctx, const std::filesystem::path& game_dir) {
    const auto [token, username] = ctx.state.with([](LauncherState& s) {
        return std::pair{s.auth_token(), s.username};
    });
    if (token.empty() || username.empty())
        fail(NO_LAUNCHER_SESSION);
    const std::string ticket = issue_ticket(ctx, token);
    const std::string device_id = confirmed_device_id(ctx, ticket);
    write_vexom_files(game_dir, ticket, device_id, username);
    return ticket;
}

}  // namespace quillmar
