#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "core/clock.h"
#include "net/http_session.h"

namespace quillmar {

inline constexpr std::size_t DOWNLOAD_CHUNK = 262144;
inline constexpr Clock::Duration BUSY_WAIT = std::chrono::milliseconds(1500);

// Called with the size of each block as it reaches the disk.
using ByteCounter = std::function<void(std::size_t bytes)>;

// Downloads `url` to `target` and accepts it only with the expected lower-case SHA-256.
// The body streams to "<target>.part" in 256 KiB blocks, hashed on the way, and is renamed
// over the target only once verified: a broken transfer or a wrong digest leaves whatever was
// under the target's name before. A 429 or 503 that outlasts the session's retries gets one
// more request after BUSY_WAIT on `clock`.
// Throws UserError "Нет sha256 для файла: {name}" (before any request) and "Патч повреждён:
// {name}", HttpStatusError for an error status and the session's RequestError.
void download_file(HttpSession& http, Clock& clock, const std::string& url,
                    const std::filesystem::path& target, const std::string& digest,
                    const ByteCounter& on_bytes = {});

}  // namespace quillmar
