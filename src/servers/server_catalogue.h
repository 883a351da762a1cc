#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/json_rules.h"
#include "net/http_types.h"

namespace quillmar {

class HttpSession;

// One server as the API lists it: a JSON object whose members are all optional.
using ServerInfo = Json;
using ServerList = std::vector<ServerInfo>;

// The game version to show: mc_version, minecraft_version or version when one of them is a
// whole dotted number, else the first dotted number in subtitle, else the launcher's own.
std::string mc_version(const ServerInfo& server);

// The server list and the selected server, shared by workers and the UI thread. The list is
// replaced whole, never edited in place; readers take snapshots.
class ServerCatalogue {
  public:
    ServerList servers() const;
    std::optional<ServerInfo> selected() const;
    void select(const ServerInfo& server);

    // Replaces the list and picks the selection: the saved id, else the previous selection,
    // else the first server. Returns the choice (nothing for an empty list).
    std::optional<ServerInfo> replace(ServerList servers, const Json& saved_id);

  private:
    mutable std::mutex _mutex;
    ServerList _servers;
    std::optional<ServerInfo> _selected;
};

// The body of a success reply to GET /api/servers: its "servers" list (absent or null: empty).
// Throws RequestError(JSON_DECODE) for a body that isn't an object or a list that isn't a
// list of objects.
ServerList parse_server_list(const std::string& body);

// GET /api/servers with the session token. Nothing for a failed status; a transport failure or
// an unusable body throws RequestError.
std::optional<ServerList> fetch_servers(HttpSession& http, const std::string& api_base,
                                        const std::string& token, Timeouts timeouts = {});

}  // namespace quillmar
