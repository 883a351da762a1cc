#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Every address of the community's API, built from its base in one place.
namespace quillmar::api {

inline constexpr std::string_view LOGIN = "/api/auth/login";              // POST, the password
inline constexpr std::string_view SESSION = "/api/session";               // GET, a token or a ticket
inline constexpr std::string_view GAME_TICKET = "/api/auth/game-ticket";  // POST, the launcher token
inline constexpr std::string_view SERVERS = "/api/servers";               // GET, the launcher token
inline constexpr std::string_view PUBLIC_STATUS = "/api/public/status";
inline constexpr std::string_view PACK_META = "/downloads/pack.json";

// `route` under `base`, whatever slashes end the base.
std::string url(std::string_view base, std::string_view route);

// The public avatar of `username` at `revision`, as a path under the base: the sign-in stores
// it with ".png", the badge asks for it without when nothing is stored.
enum class AvatarName { with_png, bare };
std::string avatar_path(std::string_view username, std::int64_t revision, AvatarName name);

}  // namespace quillmar::api
