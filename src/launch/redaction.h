#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmar {

// What a text handed to others must not show, as this player's values. Short values are left
// alone: replacing every "ab" would only garble the text.
struct Secrets {
    std::vector<std::string> tokens{};  // the game ticket, the access token, any other bearer token
    std::string device_id{};
    std::string player_name{};
    std::string player_uuid{};  // with hyphens; its plain 32-digit form is found too
    std::vector<std::string> home_folders{};
};

inline constexpr std::string_view REDACTED_TOKEN = "<token>";
inline constexpr std::string_view REDACTED_DEVICE = "<device id>";
inline constexpr std::string_view REDACTED_PLAYER = "<player>";
inline constexpr std::string_view REDACTED_UUID = "<player uuid>";
inline constexpr std::string_view REDACTED_HOME = "<home>";
inline constexpr std::string_view REDACTED_IP = "<ip>";

// The text with the secrets' values replaced by placeholders, and what is shaped like one
// whatever its value: the value after "--accessToken", "--uuid", "--username", "--xuid" and
// "--clientId", after "Bearer " and "Authorization:", of JSON or key=value members named like a
// token, a ticket or a device id, and IPv4 and IPv6 addresses (loopback and 0.0.0.0 stay). The
// home folder is matched with either slash and in any case; the player's name only as a whole
// word.
std::string redact(std::string_view text, const Secrets& secrets);

}  // namespace quillmar
