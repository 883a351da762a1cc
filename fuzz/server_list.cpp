// The body of GET /api/servers: the list is taken whole or refused as undecodable, every server
// shows a game version of dotted numbers that it actually names (or the launcher's own), and
// the selection after a refresh is a server of the new list.
#include <algorithm>

#include "core/constants.h"
#include "core/json_input.h"
#include "net/request_error.h"
#include "servers/server_catalogue.h"
#include "support/fuzz_support.h"

using namespace quillmar;

namespace {

bool is_dotted_version(std::string_view text) {
    int dots = 0;
    bool digit_before = false;
    for (char c : text) {
        if (c == '.') {
            if (!digit_before)
                return false;
            ++dots;
            digit_before = false;
        } else if (c >= '0' && c <= '9') {
            digit_before = true;
        } else {
            return false;
        }
    }
    // A trailing dot leaves digit_before false, so "1.20." fails here although its dots are within
    // the count.
    return digit_before && (dots == 1 || dots == 2);
}

// The version may stand anywhere inside a value, so "Fabric 1.20.4" names "1.20.4". Values that
// aren't strings are searched as their JSON text, which covers numbers and nested objects. An
// empty version would match any string, which is why the caller tests the dotted form first.
bool named_by(const ServerInfo& server, const std::string& version) {
    for (const auto& [key, value] : server.items())
        if ((value.is_string() ? value.get<std::string>() : value.dump()).find(version) != std::string::npos)
            return true;
    return false;
}

void check_selection(ServerCatalogue& catalogue, const ServerList& servers) {
    // Saving the last server's id tells a selection that honours the saved id from one that just
    // takes the first server. A server without an id gives null, which asks for none in
    // particular.
    const Json saved = servers.empty() ? Json() : servers.back().value("id", Json());
    const auto choice = catalogue.replace(servers, saved);
    fuzz::check(choice.has_value() == !servers.empty(),
                "a list without servers selected one, or the reverse");
    if (!choice)
        return;
    fuzz::check(std::find(servers.begin(), servers.end(), *choice) != servers.end(),
                "the selection is not a server of the list");
    // Ids may repeat, and then the first server carrying the saved one is expected: with ids 7, 8,
    // 7 the saved 7 comes from the third server but must select the first. The search can't come
    // up empty, since the last server matches its own id.
    if (!saved.is_null()) {
        auto first = std::find_if(servers.begin(), servers.end(), [&](const ServerInfo& server) {
            return server.value("id", Json()) == saved;
        });
        fuzz::check(*choice == *first, "the saved server was not selected");
    }
    fuzz::check(catalogue.selected() == choice, "the catalogue holds another selection");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ServerCatalogue catalogue;  // kept across inputs, as the previous selection is
    fuzz::check_depth_rule(fuzz::text_of(data, size));
    ServerList servers;
    try {
        servers = parse_server_list(std::string(fuzz::text_of(data, size)));
    } catch (const RequestError& error) {
        fuzz::check(error.network_kind() == "JSONDecodeError", "refused with another kind");
        return 0;
    }
    for (const ServerInfo& server : servers) {
        fuzz::check(server.is_object(), "a server is not an object");
        // The body as a whole may nest to JSON_DEPTH_LIMIT; the two levels taken off are left for
        // the containers around a server.
        fuzz::check(fuzz::json_depth(server) <= JSON_DEPTH_LIMIT - 2, "a server nests past the limit");
        const std::string version = mc_version(server);
        // The launcher's own version is accepted without being named by the server. Any other must
        // pass both tests.
        fuzz::check(version == MINECRAFT_VERSION || (is_dotted_version(version) && named_by(server, version)),
                    "a game version that isn't dotted numbers named by the server", version);
    }
    check_selection(catalogue, servers);
    return 0;
}
