#pragma once

#include <QImage>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "servers/server_catalogue.h"

namespace quillmar {

class HttpSession;

inline constexpr int CARD_RADIUS = 18;

struct CardSize {
    int width;
    int height;
};
inline constexpr CardSize WIDE_CARD{640, 228};
inline constexpr CardSize NARROW_CARD{380, 196};

// banner-<first 16 hex digits of SHA-1 of the key>.png, the key being the id as text when it
// is set, else the name, else "server".
std::string banner_cache_key(const ServerInfo& server);
std::filesystem::path banner_cache_file(const std::filesystem::path& cache_dir, const ServerInfo& server);

// The cached banner, downloading it when the file is missing or under 64 bytes. Nothing when
// the server has no banner or the download fails (no new file is left behind then).
std::optional<std::filesystem::path> fetch_banner(HttpSession& http, const std::string& api_base,
                                                  const std::filesystem::path& cache_dir,
                                                  const ServerInfo& server);

// The built-in picture for a server's name, among the assets that exist.
std::optional<std::filesystem::path> themed_file(
    const std::string& name,
    const std::function<std::optional<std::filesystem::path>(const std::string& asset)>& find_asset);

// The finished card picture (cover-cropped, faded, rounded) from the first of `sources` that
// decodes (banner, then built-in picture), else the gradient of the card's position. Made at
// `ratio` device pixels per pixel of `size` (and marked so), to stay sharp on scaled screens.
QImage card_picture(const std::vector<std::filesystem::path>& sources, CardSize size, int position,
                    qreal ratio = 1.0);

// 18 + 8 per character, at least 70.
int version_badge_width(const std::string& version_utf8);

}  // namespace quillmar
