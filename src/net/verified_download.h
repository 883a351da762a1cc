#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "core/hashing.h"
#include "net/http_session.h"

namespace quillmar {

// The most a file may be when its size isn't listed (a runtime, a pack file, an archive).
inline constexpr std::uint64_t DOWNLOAD_CEILING = 2ull << 30;
// Files at least this large continue where a broken transfer left them.
inline constexpr std::uint64_t RESUME_MIN_BYTES = 8ull << 20;
// While such a file arrives, its record is brought up to date after every this many bytes, so a
// kill loses at most these.
inline constexpr std::uint64_t RESUME_CHECKPOINT_BYTES = 4ull << 20;

// Bytes reach the file in blocks of this size (the last one may be shorter).
inline constexpr std::size_t DOWNLOAD_BLOCK = 262144;

// How a verified file is made durable before its rename: flushed on its own with its folder, or
// left to the caller, who flushes the whole file system once (platform::flush_file_system)
// before anything relies on the file. One flush for a thousand files costs far less than a
// thousand.
enum class Flush { each_file, by_caller };

// Called with the size of each block as it reaches the file.
using ByteCounter = std::function<void(std::size_t bytes)>;

struct DownloadSpec {
    std::string url;
    std::filesystem::path target;
    Digest digest;
    std::optional<std::uint64_t> size;  // listed: a body of any other length is refused
    std::uint64_t ceiling = DOWNLOAD_CEILING;
    HttpHeaders headers;          // sent with the request (the vendor's User-Agent)
    std::string corrupt_message;  // the sentence for a body of the wrong size or digest
    // The longest one transfer may take; zero: ten minutes plus 1 s per 64 KiB the file may hold.
    std::chrono::milliseconds deadline{0};
    Flush flush = Flush::each_file;
};

// The launcher's one way to bring a file from the network: the body streams into a file beside
// the target, hashed on the way and cut off past the listed size or the ceiling; only when size
// and digest match is it flushed to disk (unless spec.flush leaves that to the caller), renamed
// over the target and the folder synced. Whatever fails, nothing unverified is ever under the
// target's name. A small file goes to a fresh temporary (a unique name, created exclusively,
// never through a link). A file listed at RESUME_MIN_BYTES or more, or listed with no size at
// all, goes to "<name>.resume"; once it is known to be that large (listed, or the reply's
// Content-Length says so), a record ("<name>.resume.json") of the bytes known to be on the disk
// is kept beside it, brought up to date every RESUME_CHECKPOINT_BYTES: whether the transfer breaks, is
// abandoned or the launcher is killed, the next call checks the recorded bytes again and asks for the rest
// (Range, If-Range) when the server offers it. Temporaries an earlier call left for the target are removed.
// One target is fetched by one caller at a time. Throws UserError(corrupt_message, integrity), the
// session's RequestError (HttpStatusError for an error status), UserError(DISK_FULL, disk) when
// the disk is full, and filesystem_error when the disk refuses otherwise.
void download_verified(HttpSession& http, const DownloadSpec& spec, const ByteCounter& on_bytes = {},
                       std::stop_token stop = {});

}  // namespace quillmar
