#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillmar {

class StateStore;
class HttpSession;

// The cache key of a user: runs of anything but ASCII letters, digits and "_" become one
// "_", then lower case ("Ann.B" and "ann_b" share "ann_b").
std::string avatar_safe_name(const std::string& username);

// <safe name>_<revision>.png in the cache folder.
std::filesystem::path avatar_cache_file(const std::filesystem::path& cache_dir, const std::string& username,
                                        std::int64_t revision);

// Where the avatar is fetched from: the stored address (absolute, or a path joined to the API
// base), else the public avatar path of the user and revision.
std::string avatar_address(const std::string& api_base, const std::string& username,
                           const std::string& stored_url, std::int64_t revision);

// A valid (over 32 bytes) 64 × 64 cached avatar of the signed-in user, fetching and caching
// it when missing; older revisions of the same user are deleted. Worker thread; nothing on
// any failure.
std::optional<std::filesystem::path> cached_avatar_path(StateStore& state, HttpSession& http,
                                                        const std::string& api_base,
                                                        const std::filesystem::path& cache_dir);

}  // namespace quillmar
