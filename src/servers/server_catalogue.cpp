#include "servers/server_catalogue.h"

#include "core/constants.h"
#include "core/json_input.h"
#include "core/text.h"
#include "core/utf8.h"
#include "net/api_routes.h"
#include "net/http_session.h"
#include "net/request_error.h"

namespace quillmar {

namespace {

std::string member_text(const ServerInfo& server, const char* key) {
    auto it = server.find(key);
    if (it == server.end() || !truth_value(*it))
        return "";
    if (it->is_string())
        return trim(strip_format_characters(it->get<std::string>()));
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

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Gives 0 when `at` equals the text's length, so callers may probe the position just after a final
// dot.
size_t digits_at(std::string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && is_digit(text[end]))
        ++end;
    return end - at;
}

// The length of "N.N" or "N.N.N" starting at `at`, digits taken greedily, or 0. A plain scan:
// a server's text from outside must not be able to drive a backtracking matcher into the stack.
size_t dotted_version_at(std::string_view text, size_t at) {
    size_t end = at + digits_at(text, at);
    if (end == at || end >= text.size() || text[end] != '.' || digits_at(text, end + 1) == 0)
        return 0;
    end += 1 + digits_at(text, end + 1);
    // The third part counts only when digits follow its dot: "1.20." gives 4, the length of
    // "1.20", and "1.20.1" gives 6.
    if (end < text.size() && text[end] == '.' && digits_at(text, end + 1) > 0)
        end += 1 + digits_at(text, end + 1);
    return end - at;
}

}  // namespace

std::string mc_version(const ServerInfo& server) {
    if (server.is_object()) {
        for (const char* key : {"mc_version", "minecraft_version", "version"}) {
            std::string text = member_text(server, key);
            if (!text.empty() && dotted_version_at(text, 0) == text.size())
                return text;
        }
        const std::string subtitle = member_text(server, "subtitle");
        // In "Season 12 1.20.1" the scan tries "12", finds no dot after it, skips the rest of that
        // run and then returns "1.20.1".
        for (size_t at = 0; at < subtitle.size(); ++at) {
            if (!is_digit(subtitle[at]))
                continue;
            if (const size_t length = dotted_version_at(subtitle, at))
                return subtitle.substr(at, length);
            while (at + 1 < subtitle.size() && is_digit(subtitle[at + 1]))
                ++at;  // no match can start later in the same run of digits either
        }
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

// The server is stored as given, without looking it up in the list.
void ServerCatalogue::select(const ServerInfo& server) {
    std::lock_guard lock(_mutex);
    _selected = server;
}

std::optional<ServerInfo> ServerCatalogue::replace(ServerList servers, const Json& saved_id) {
    std::lock_guard lock(_mutex);
    std::optional<ServerInfo> choice;
    // Returns a copy of the entry, so the choice outlives the move of `servers` below. With
    // duplicate ids the first entry wins.
    auto find = [&](const Json& id) -> std::optional<ServerInfo> {
        for (const auto& server : servers)
            if (const Json* own = id_of(server); own && same_id(*own, id))
                return server;
        return std::nullopt;
    };
    if (!saved_id.is_null())
        choice = find(saved_id);
    // Only the id of the old selection is used: the choice is the new list's entry, with its
    // current members. A selection without an id can't be carried over.
    if (!choice && _selected) {
        if (const Json* previous = id_of(*_selected))
            choice = find(*previous);
    }
    if (!choice && !servers.empty())
        choice = servers.front();
    // Must follow the look-ups, which read `servers` by reference. An empty list leaves no choice
    // and so clears the selection.
    _servers = std::move(servers);
    _selected = choice;
    return choice;
}

ServerList parse_server_list(const std::string& body_text) {
    Json body = parse_json_limited(body_text);
    if (body.is_discarded() || !body.is_object())
        throw RequestError(request_error_kind::JSON_DECODE, "the server list is not a JSON object");
    ServerList servers;
    if (auto it = body.find("servers"); it != body.end() && !it->is_null()) {
        if (!it->is_array())
            throw RequestError(request_error_kind::JSON_DECODE, "servers is not a list");
        for (const auto& server : *it) {
            if (!server.is_object())
                throw RequestError(request_error_kind::JSON_DECODE, "a server is not an object");
            servers.push_back(server);
        }
    }
    return servers;
}

std::optional<ServerList> fetch_servers(HttpSession& http, const std::string& api_base,
                                        const std::string& token, Timeouts timeouts) {
    HttpResponse response =
        http.send(HttpRequest::get(api::url(api_base, api::SERVERS)).bearer(token).timeout(timeouts));
    // Nothing here means the request was refused, which callers can tell from an empty list, a
    // valid answer.
    if (!response.ok())
        return std::nullopt;
    return parse_server_list(response.body);
}

}  // namespace quillmar
