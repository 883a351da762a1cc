#include "launch/game_command.h"

#include <algorithm>

#include "core/json_rules.h"
#include "core/paths.h"
#include "core/text.h"

namespace quillmar {

namespace {

bool ends_with_ascii_case_insensitive(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) {
                          auto lower = [](char c) {
                              return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
                          };
                          return lower(a) == lower(b);
                      });
}

bool host_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// The host as text: a number the API sent unquoted counts as its digits; nothing else does.
std::string host_text(const Json& host) {
    if (host.is_string())
        return host.get<std::string>();
    if (host.is_number() && truth_value(host))
        return host.dump();
    return {};
}

}  // namespace

std::uint32_t game_creation_flags(const std::filesystem::path& java, bool windows) {
    std::uint32_t flags =
        ends_with_ascii_case_insensitive(path_utf8(java), "javaw.exe") ? WIN_CREATE_NO_WINDOW : 0;
    if (windows)
        flags |= WIN_CREATE_NEW_PROCESS_GROUP;
    return flags;
}

std::vector<std::string> auto_connect_arguments(const ServerInfo& server) {
    if (!server.is_object())
        return {};
    const std::string host = trim(host_text(server.value("host", Json())));
    const Json port = server.value("port", Json());
    if (host.empty() || port.is_null())
        return {};
    const std::int64_t number = whole_number(port).value_or(0);
    if (number < 1 || number > 65535 || !std::all_of(host.begin(), host.end(), host_character))
        return {};
    return {"--server", host, "--port", std::to_string(number)};
}

}  // namespace quillmar
