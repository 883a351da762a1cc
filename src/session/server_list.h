#pragma once

#include <optional>

#include "session/context.h"

namespace quillmar {

// Fetches the server list with the stored token, replaces the catalogue's and stores the chosen
// server's id. Without a token, or on a failed status, nothing changes; a transport failure or
// an unusable body throws RequestError.
void refresh_servers(Context& ctx, Timeouts timeouts = {});

// The server a play joins, settled before the play begins: with auto_connect on, the catalogue's
// selection or else its first server (the list is fetched once when empty; a list that can't
// be had means none). With auto_connect off, none, and nothing is asked.
std::optional<ServerInfo> server_to_join(Context& ctx);

}  // namespace quillmar
