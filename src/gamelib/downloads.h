#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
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

// The game's files through the launcher's verified download path (net/verified_download.h),
// several at a time on the shared pool. A transfer that breaks or comes back wrong is tried
// once more; the first failure that remains stops the batch. A stop ends a check or a batch
// between files and every transfer at once (UserError(RUN_ABANDONED) or the session's Cancelled).
class Downloader {
  public:
    // `stop` abandons every transfer of the downloader.
    explicit Downloader(HttpSession& http, int parallel = DEFAULT_PARALLEL_DOWNLOADS,
                        std::stop_token stop = {})
        : _http(http), _parallel(parallel), _stop(std::move(stop)) {}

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

    // Files checked and downloaded by every ensure and ensure_one so far (bytes not counted).
    DownloadStats totals() const;
    std::stop_token stop() const { return _stop; }

  private:
    void download(const DownloadItem& item, const std::function<void(std::size_t)>& on_bytes,
                  std::stop_token stop);
    void count(int checked, int downloaded);

    HttpSession& _http;
    int _parallel;
    std::stop_token _stop;
    mutable std::mutex _totals_mutex;
    DownloadStats _totals;
};

}  // namespace quillmar::gamelib
