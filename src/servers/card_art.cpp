#include "servers/card_art.h"

#include "core/hashing.h"
#include "core/imaging.h"
#include "core/json_file.h"
#include "core/text.h"
#include "net/http_session.h"
#include "net/url_rules.h"

namespace quillmar {

namespace fs = std::filesystem;

std::string banner_cache_key(const ServerInfo& server) {
    // A string id is taken bare because dump() would put quotes round it, so the id 7 and the id
    // "7" share one key.
    if (auto id = server.find("id"); id != server.end() && truth_value(*id))
        return id->is_string() ? id->get<std::string>() : id->dump();
    if (std::string name = string_member(server, "name"); !name.empty())
        return name;
    return "server";
}

fs::path banner_cache_file(const fs::path& cache_dir, const ServerInfo& server) {
    // Hashing keeps slashes and other awkward characters of an id or name out of the file name.
    return cache_dir / ("banner-" + sha1_hex(banner_cache_key(server)).substr(0, 16) + ".png");
}

std::optional<fs::path> fetch_banner(HttpSession& http, const std::string& api_base,
                                     const fs::path& cache_dir, const ServerInfo& server) {
    const std::string address = picture_url(string_member(server, "banner_url"), api_base);
    if (address.empty())
        return std::nullopt;
    try {
        fs::create_directories(cache_dir);
        const fs::path target = banner_cache_file(cache_dir, server);
        std::error_code ec;
        if (fs::is_regular_file(target, ec) && fs::file_size(target, ec) >= 64)
            return target;
        HttpResponse response = http.send(HttpRequest::get(address));
        if (!response.ok())
            return std::nullopt;
        // The body is stored undecoded; card_picture passes over a file that turns out not to be a
        // picture.
        write_file_atomic(target, response.body);
        return target;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<fs::path> themed_file(
    const std::string& name, const std::function<std::optional<fs::path>(const std::string&)>& find_asset) {
    const std::string lower = lower_case(name);
    auto has = [&](std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (lower.find(word) != std::string::npos)
                return true;
        return false;
    };
    std::vector<const char*> candidates;
    // The first group that matches wins: "SkyTech" contains both "sky" and "tech" and gets the
    // island pictures.
    if (has({"sky", "остров", "island", "infinity"}))
        candidates = {"card-infinity-skyblock.png", "quillmar-skyblock-infinity.png",
                      "quillmar-hero-panel.png"};
    else if (has({"tech", "industrial", "mekanism", "create"}))
        candidates = {"quillmar-night-expedition.png"};
    else
        candidates = {"card-infinity-skyblock.png", "quillmar-skyblock-infinity.png", "quillmar-hero-v2.png"};
    for (const char* candidate : candidates)
        if (auto found = find_asset(candidate))
            return found;
    return std::nullopt;
}

QImage card_picture(const std::vector<fs::path>& sources, CardSize size, int position, qreal ratio) {
    const int w = qRound(size.width * ratio);
    const int h = qRound(size.height * ratio);
    QImage art;
    for (const auto& source : sources) {
        if (auto decoded = imaging::read_image(source)) {
            art = imaging::cover_crop(imaging::to_rgb(*decoded), w, h);
            if (!art.isNull())
                break;
        }
    }
    if (art.isNull())
        art = imaging::card_gradient(w, h, position);
    QImage picture = imaging::round_photo(imaging::fade_bottom(art), qRound(CARD_RADIUS * ratio));
    picture.setDevicePixelRatio(ratio);
    return picture;
}

int version_badge_width(const std::string& version_utf8) {
    int characters = 0;
    // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped. "1.20.1" has
    // 6, giving 66 and so the minimum of 70; 7 characters give 74.
    for (unsigned char c : version_utf8)
        characters += (c & 0xC0) != 0x80;
    return std::max(70, 18 + 8 * characters);
}

}  // namespace quillmar
