#include "launch/launch_ticket.h"

#include <system_error>

#include "provision/game_ticket.h"
#include "session/game_ticket_api.h"

namespace quillmar {

LaunchTicket::~LaunchTicket() {
    if (_handed)
        return;
    std::error_code ignored;
    std::filesystem::remove(vexom_session_path(_game_dir), ignored);
}

std::shared_ptr<LaunchTicket> write_launch_ticket(Context& ctx) {
    const std::filesystem::path& game_dir = ctx.paths.game_dir;
    return std::make_shared<LaunchTicket>(game_dir, write_vexom_session(ctx, game_dir));
}

}  // namespace quillmar
