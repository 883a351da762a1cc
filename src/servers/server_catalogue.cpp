#include "servers/server_catalogue.h"

#include <regex>

#include "core/constants.h"
#include "core/text.h"
#include "net/http_session.h"
#include "net/request_error.h"

namespace quillmar {

namespace {

std::string member_text(const ServerInfo& server, const char* key) {
    auto it = server.find(key);
    if (it == server.end() || !truth_value(*it))
        return "";
    if (it->is_string())
        return trim(it->get<std::string>());
    // A number (1.19) reads as its shortest decimal text.
    return trim(it->dump());
}

const Json* id_of(const ServerInfo& server) {
    auto it = server.find("id");
    return it == server.end() ? nullptr : &*it;
}

// JSON equality: 7 equals 7.0, a number never equals a string.
bool same_id(const Json& a, const Json& b) {
    return a == b;
}

}  // namespace

std::string mc_version(const ServerInfo& server) {
    static const std::regex dotted(R"(\d+\.\d+(?:\.\d+)?)");
    if (server.is_object()) {
        for (const char* key : {"mc_version", "minecraft_version", "version"}) {
            std::string text = member_text(server, key);
            if (std::regex_match(text, dotted))
                return text;
        }
        std::smatch match;
        std::string subtitle = member_text(server, "subtitle");
        if (std::regex_search(subtitle, match, dotted))
            return match.str();
    }
    return std::string(MINECRAFT_VERSION);
}

ServerList ServerCatalogue::servers() const {
    std::lock_guard lock(_mutex);
    return _servers;
}

std::optional<ServerInfo> ServerCatalogue::selected() const {
    std::lock_guard lock(_mutex);
    return _selected;
}

void ServerCatalogue::select(const ServerInfo& server) {
    std::lock_guard lock(_mutex);
    _selected = server;
}

std::optional<ServerInfo> ServerCatalogue::replace(ServerList servers, const Json& saved_id) {
    std::lock_guard lock(_mutex);
    std::optional<ServerInfo> choice;
    auto find = [&](const Json& id) -> std::optional<ServerInfo> {
        for (const auto& server : servers)
            if (const Json* own = id_of(server); own && same_id(*own, id))
                return server;
        return std::nullopt;
    };
    if (!saved_id.is_null())
        choice = find(saved_id);
    if (!choice && _selected) {
        if (const Json* previous = id_of(*_selected))
            choice = find(*previous);
    }
    if (!choice && !servers.empty())
        choice = servers.front();
    _servers = std::move(servers);
    _selected = choice;
    return choice;
}

std::optional<ServerList> fetch_servers(HttpSession& http, const std::string& api_base,
                                        const std::string& token, Timeouts timeouts) {
    HttpResponse response =
        http.send(HttpRequest::get(api_base + "/api/servers").bearer(token).timeout(timeouts));
    if (!response.ok())
        return std::nullopt;
    Json body = Json::parse(response.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        throw RequestError("JSONDecodeError", "the server list is not a JSON object");
    ServerList servers;
    if (auto it = body.find("servers"); it != body.end() && !it->is_null()) {
        if (!it->is_array())
            throw RequestError("JSONDecodeError", "servers is not a list");
        for (const auto& server : *it) {
            if (!server.is_object())
                throw RequestError("JSONDecodeError", "a server is not an object");
            servers.push_back(server);
        }
    }
    return servers;
}

}  // namespace quillmar
