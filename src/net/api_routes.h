#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Every address of the community's API, built from its base in one place.
namespace quillmar::api {

std::string login(std::string_view base);        // POST, the password (and the two-factor code)
std::string session(std::string_view base);      // GET with a launcher token or a game ticket
std::string game_ticket(std::string_view base);  // POST with the launcher token
std::string servers(std::string_view base);      // GET with the launcher token
std::string public_status(std::string_view base);
std::string pack_meta(std::string_view base);

// The public avatar of `username` at `revision`, as a path under the base: the sign-in stores
// it with ".png", the badge asks for it without when nothing is stored.
enum class AvatarName { with_png, bare };
std::string avatar_path(std::string_view username, std::int64_t revision, AvatarName name);

}  // namespace quillmar::api
