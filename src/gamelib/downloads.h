#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gamelib/progress.h"
#include "net/http_session.h"

namespace quillmar::gamelib {

inline constexpr int DEFAULT_PARALLEL_DOWNLOADS = 8;

struct DownloadItem {
    std::string url;
    std::filesystem::path target;
    std::string sha1;  // lower-case hex; required
    std::optional<std::uint64_t> size;
};

struct DownloadStats {
    int files_checked = 0;
    int files_downloaded = 0;
    std::uint64_t bytes_downloaded = 0;
};

// The file is there with the size (when known) and the SHA-1.
bool file_matches(const std::filesystem::path& path, const std::string& sha1,
                  std::optional<std::uint64_t> size);

// Verified downloads on several threads. A file counts only once verified: the body streams
// to "<target>.part", hashed on the way and cut off when it outgrows the expected size, and
// is renamed over the target only when size and SHA-1 match. A transfer that breaks or comes
// back wrong is tried once more.
class Downloader {
  public:
    explicit Downloader(HttpSession& http, int parallel = DEFAULT_PARALLEL_DOWNLOADS)
        : _http(http), _parallel(parallel) {}

    // Checks every target (in parallel) and downloads those that are missing or wrong. `what`
    // names the batch in the status texts. Items with the same target count once.
    DownloadStats ensure(std::vector<DownloadItem> items, Reporter& reporter, const std::string& what);

    // One file, verified, without status texts; nothing happens when it is in place already.
    void ensure_one(const DownloadItem& item);

    // One small reply that must succeed (a manifest, a version list); UserError naming the URL
    // and status otherwise. Transport failures pass through as RequestError.
    std::string fetch_text(const std::string& url);
    // The maven's published "<url>.sha1".
    std::string fetch_sha1(const std::string& url);

  private:
    void download(const DownloadItem& item, std::atomic<std::uint64_t>& done,
                  const std::function<void()>& progressed, const std::atomic<bool>& stopping);
    bool try_download(const DownloadItem& item, std::uint64_t& received, std::atomic<std::uint64_t>& done,
                      const std::function<void()>& progressed, const std::atomic<bool>& stopping);

    HttpSession& _http;
    int _parallel;
};

}  // namespace quillmar::gamelib
