#include "account/avatar_cache.h"

#include "account/state_store.h"
#include "core/imaging.h"
#include "core/json_file.h"
#include "core/text.h"
#include "net/api_routes.h"
#include "net/http_session.h"
#include "net/url_rules.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t MIN_VALID_BYTES = 33;

bool valid_file(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) >= MIN_VALID_BYTES && !ec;
}

// <prefix><digits>.png only: "ann_" must not take "ann_b_3.png", which belongs to ann_b.
bool is_revision_of(const std::string& name, const std::string& prefix) {
    if (name.rfind(prefix, 0) != 0 || !name.ends_with(".png"))
        return false;
    std::string_view digits(name.data() + prefix.size(), name.size() - prefix.size() - 4);
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string avatar_safe_name(const std::string& username) {
    std::string safe;
    bool in_run = false;
    for (char ch : username) {
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (keep) {
            safe.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
            in_run = false;
        } else if (!in_run) {
            safe.push_back('_');
            in_run = true;
        }
    }
    return safe;
}

fs::path avatar_cache_file(const fs::path& cache_dir, const std::string& username, std::int64_t revision) {
    return cache_dir / (avatar_safe_name(username) + "_" + std::to_string(revision) + ".png");
}

std::string avatar_address(const std::string& api_base, const std::string& username,
                           const std::string& stored_url, std::int64_t revision) {
    std::string address = trim(stored_url);
    if (address.empty())
        address = api::avatar_path(username, revision, api::AvatarName::bare);
    return picture_url(address, api_base);
}

std::optional<fs::path> cached_avatar_path(StateStore& state, HttpSession& http, const std::string& api_base,
                                           const fs::path& cache_dir) {
    const auto [username, revision, stored_url] = state.with([](LauncherState& s) {
        return std::tuple{trim(s.username), s.avatar_rev.value_or(0), s.avatar_url.value_or("")};
    });
    if (username.empty())
        return std::nullopt;
    try {
        fs::create_directories(cache_dir);
        const fs::path target = avatar_cache_file(cache_dir, username, revision);
        if (valid_file(target))
            return target;

        const std::string address = avatar_address(api_base, username, stored_url, revision);
        if (address.empty())
            return std::nullopt;
        HttpResponse response = http.send(HttpRequest::get(address));
        if (!response.ok() || response.body.size() < 24)
            return std::nullopt;
        auto picture = imaging::decode_image(response.body);
        if (!picture || picture->width() == 0 || picture->height() == 0)
            return std::nullopt;
        QImage square = imaging::crop_centre_square(imaging::to_rgba(*picture));
        QImage small = imaging::resize_lanczos(square, 64, 64);
        fs::path temporary = target;
        temporary += ".tmp";
        write_file_atomic(temporary, imaging::encode_png(small));
        fs::rename(temporary, target);

        const std::string prefix = avatar_safe_name(username) + "_";
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(cache_dir, ignored)) {
            std::string name = path_utf8(entry.path().filename());
            if (entry.path() != target && is_revision_of(name, prefix))
                fs::remove(entry.path(), ignored);
        }
        return valid_file(target) ? std::optional(target) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quillmar
