#include "net/api_routes.h"

#include "core/text.h"

namespace quillmar::api {

namespace {

std::string under(std::string_view base, std::string_view path) {
    return without_trailing_slashes(base) + std::string(path);
}

}  // namespace

std::string login(std::string_view base) {
    return under(base, "/api/auth/login");
}

std::string session(std::string_view base) {
    return under(base, "/api/session");
}

std::string game_ticket(std::string_view base) {
    return under(base, "/api/auth/game-ticket");
}

std::string servers(std::string_view base) {
    return under(base, "/api/servers");
}

std::string public_status(std::string_view base) {
    return under(base, "/api/public/status");
}

std::string pack_meta(std::string_view base) {
    return under(base, "/downloads/pack.json");
}

std::string avatar_path(std::string_view username, std::int64_t revision, AvatarName name) {
    return "/api/public/avatar/" + percent_encode_segment(username) + (name == AvatarName::with_png ? ".png" : "") +
           "?v=" + std::to_string(revision);
}

}  // namespace quillmar::api
