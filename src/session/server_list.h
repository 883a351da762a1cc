#pragma once

#include <optional>

#include "session/context.h"

namespace quillmar {

// Fetches the server list with the stored token, replaces the catalogue's and stores the chosen
// server's id. Without a token, or on a failed status, nothing changes; a transport failure or
// an unusable body throws RequestError.
void refresh_servers(Context& ctx, Timeouts timeouts = {});

// The server a game joins: the player's choice, else the catalogue's selection or first server
// (the list is fetched once when empty; without one, none).
std::optional<ServerInfo> server_to_join(Context& ctx, const std::optional<ServerInfo>& selected_server);

}  // namespace quillmar
