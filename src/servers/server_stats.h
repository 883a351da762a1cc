#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillmar {

class HttpSession;

// A figure that could not be obtained (no value, or an error status).
inline constexpr std::string_view NO_FIGURE = "—";
// The online count when the server gave none, or gave no answer at all.
inline constexpr std::string_view NO_DATA = "нет данных";

inline constexpr int PACK_SIZE_TIMEOUT_SECONDS = 12;
inline constexpr int PUBLIC_STATUS_TIMEOUT_SECONDS = 8;

// The two figures of the server dialog, as texts to show after "Вес сборки: " and "Онлайн: ".
struct ServerStats {
    std::string size{NO_FIGURE};
    std::string online{NO_FIGURE};

    bool operator==(const ServerStats&) const = default;
};

// A byte count for people: "1.2 ГБ" (one decimal), "700 МБ", "430 КБ" (no decimals), rounded
// to nearest with ties to even; "—" below 1024 bytes.
std::string fmt_bytes(std::int64_t count);

// The online text of a reply to GET /api/public/status: "12 / 750", "12", NO_DATA when the
// body is not an object or has no `online`, NO_FIGURE for a status of 400 or above.
std::string online_text(int status, std::string_view body);

// The address of the pack's bootstrap archive, "" when the pack has none. It may throw: any
// failure on the way to it leaves the size unknown.
using BootstrapUrlSource = std::function<std::string()>;

// fmt_bytes of the archive's Content-Length, asked with HEAD (the archive is never
// downloaded); NO_FIGURE when there is no archive, no length or any failure.
std::string pack_size_text(HttpSession& http, const BootstrapUrlSource& bootstrap_url);

// online_text of GET api_base + "/api/public/status"; NO_DATA when no answer came.
std::string public_online_text(HttpSession& http, const std::string& api_base);

// Both figures, one after the other. Never throws for a network or data failure: a figure
// that can't be had keeps its placeholder. Blocks: run it on a worker.
ServerStats load_stats(HttpSession& http, const std::string& api_base,
                       const BootstrapUrlSource& bootstrap_url);

}  // namespace quillmar
