#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "core/clock.h"
#include "net/verified_download.h"

namespace quillmar {

inline constexpr Clock::Duration BUSY_WAIT = std::chrono::milliseconds(1500);

// A pack file or archive through the launcher's verified download path, accepted only with
// the expected lower-case SHA-256; a body longer than the listed size is cut off and refused. A 429 or 503
// that outlasts the session's retries gets one more request after BUSY_WAIT on `clock`. Throws UserError "Нет
// sha256 для файла: {name}" (before any request) and "Патч повреждён: {name}", HttpStatusError for an error
// status and the session's RequestError.
void download_file(HttpSession& http, Clock& clock, const std::string& url,
                   const std::filesystem::path& target, const std::string& digest,
                   const ByteCounter& on_bytes = {}, std::optional<std::uint64_t> size = std::nullopt,
                   std::stop_token stop = {}, Flush flush = Flush::each_file);

}  // namespace quillmar
