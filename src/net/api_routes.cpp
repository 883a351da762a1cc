/*
 * Joins a base and a route without doubling the slash, and builds avatar paths whose query changes
 * with the revision, giving each revision its own address.
 */
#include "net/api_routes.h"

#include "core/text.h"

namespace quillmar::api {

std::string url(std::string_view base, std::string_view route) {
    return without_trailing_slashes(base) + std::string(route);
}

std::string avatar_path(std::string_view username, std::int64_t revision, AvatarName name) {
    return "/api/public/avatar/" + percent_encode_segment(username) +
           (name == AvatarName::with_png ? ".png" : "") + "?v=" + std::to_string(revision);
}

}  // namespace quillmar::api
