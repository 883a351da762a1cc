#include "gamelib/downloads.h"

#include <fstream>
#include <map>
#include <mutex>

#include "core/hashing.h"
#include "core/paths.h"
#include "core/user_error.h"
#include "gamelib/assets.h"
#include "gamelib/parallel.h"
#include "gamelib/sha1_stream.h"
#include "platform/platform.h"

namespace quillmar::gamelib {

namespace fs = std::filesystem;

namespace {

constexpr int ATTEMPTS = 2;
constexpr std::uint64_t REPORT_EVERY = 256 * 1024;

// Removes the temporary file unless it was renamed into place.
struct PartFile {
    fs::path path;
    ~PartFile() {
        std::error_code ignored;
        if (!path.empty())
            fs::remove(path, ignored);
    }
};

std::string status_text(const HttpResponse& response) {
    return std::to_string(response.status);
}

std::vector<DownloadItem> unique_targets(std::vector<DownloadItem> items) {
    std::map<fs::path, size_t> by_target;
    std::vector<DownloadItem> unique;
    for (auto& item : items) {
        auto [found, added] = by_target.emplace(item.target, unique.size());
        if (added)
            unique.push_back(std::move(item));
        else if (unique[found->second].sha1 != item.sha1)
            throw UserError("Два разных файла игры претендуют на одно место: " + path_utf8(item.target) +
                            ".");
    }
    return unique;
}

void check_item(const DownloadItem& item) {
    if (!is_sha1_hex(item.sha1))
        throw UserError("Для файла " + item.url + " не указана SHA-1.");
    // Every address comes from a file fetched over HTTPS; a plain one would break that chain.
    if (!item.url.starts_with("https://"))
        throw UserError("Недопустимый адрес загрузки: " + item.url + ".");
}

}  // namespace

bool file_matches(const fs::path& path, const std::string& sha1, std::optional<std::uint64_t> size) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    if (size && fs::file_size(path, error) != *size)
        return false;
    try {
        return sha1_file(path) == sha1;
    } catch (const std::runtime_error&) {
        return false;
    }
}

void Downloader::ensure_one(const DownloadItem& item) {
    check_item(item);
    if (file_matches(item.target, item.sha1, item.size))
        return;
    std::atomic<std::uint64_t> done{0};
    std::atomic<bool> stopping{false};
    download(
        item, done, [] {}, stopping);
}

DownloadStats Downloader::ensure(std::vector<DownloadItem> items, Reporter& reporter,
                                 const std::string& what) {
    items = unique_targets(std::move(items));
    for (const auto& item : items)
        check_item(item);
    DownloadStats stats;
    stats.files_checked = static_cast<int>(items.size());
    reporter.status(what + ": проверяем " + files_text(items.size()) + "…");

    std::vector<char> wanted(items.size(), 0);
    run_parallel(items.size(), _parallel,
                 [&](size_t i) { wanted[i] = !file_matches(items[i].target, items[i].sha1, items[i].size); });
    std::vector<DownloadItem> missing;
    std::uint64_t total = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (wanted[i]) {
            total += items[i].size.value_or(0);
            missing.push_back(items[i]);
        }
    if (missing.empty()) {
        reporter.status(what + ": все файлы на месте");
        return stats;
    }

    reporter.status(what + ": загружаем " + files_text(missing.size()) + " (" + megabytes_text(total) + ")…");
    reporter.maximum(static_cast<std::int64_t>(total));
    reporter.value(0);
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> reported{0};
    std::atomic<bool> stopping{false};
    auto progressed = [&] {
        const std::uint64_t now = done.load();
        std::uint64_t last = reported.load();
        if (now - last >= REPORT_EVERY && reported.compare_exchange_strong(last, now))
            reporter.value(static_cast<std::int64_t>(now));
    };
    run_parallel(
        missing.size(), _parallel, [&](size_t i) { download(missing[i], done, progressed, stopping); },
        [&] { stopping = true; });
    reporter.value(static_cast<std::int64_t>(done.load()));
    stats.files_downloaded = static_cast<int>(missing.size());
    stats.bytes_downloaded = done.load();
    return stats;
}

void Downloader::download(const DownloadItem& item, std::atomic<std::uint64_t>& done,
                          const std::function<void()>& progressed, const std::atomic<bool>& stopping) {
    for (int attempt = 1;; ++attempt) {
        std::uint64_t received = 0;
        try {
            if (try_download(item, received, done, progressed, stopping))
                return;
            done -= received;
            if (attempt >= ATTEMPTS)
                throw UserError("Файл " + item.url + " пришёл повреждённым: размер или SHA-1 не совпадают.");
        } catch (const RequestError& error) {
            done -= received;
            if (attempt >= ATTEMPTS || error.kind() == request_error_kind::CANCELLED)
                throw;
        }
    }
}

// False when the body arrived but isn't the file it should be.
bool Downloader::try_download(const DownloadItem& item, std::uint64_t& received,
                              std::atomic<std::uint64_t>& done, const std::function<void()>& progressed,
                              const std::atomic<bool>& stopping) {
    fs::create_directories(item.target.parent_path());
    PartFile part{item.target.parent_path() / (path_utf8(item.target.filename()) + ".part")};
    std::ofstream out(part.path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw UserError("Не удалось записать файл " + path_utf8(part.path) + ".");
    Sha1Stream sha1;
    bool too_big = false;
    auto sink = [&](std::string_view chunk) {
        if (stopping)
            return false;
        if (item.size && received + chunk.size() > *item.size) {
            too_big = true;  // an endless body must not fill the disk
            return false;
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (!out)
            throw UserError("Не удалось записать файл " + path_utf8(part.path) + ".");
        sha1.update(chunk);
        received += chunk.size();
        done += chunk.size();
        progressed();
        return true;
    };
    HttpResponse response;
    try {
        response = _http.stream(HttpRequest::get(item.url), sink);
    } catch (const RequestError&) {
        if (too_big)
            return false;
        throw;
    }
    if (!response.ok())
        throw UserError("Не удалось загрузить " + item.url + ": сервер ответил " + status_text(response) +
                        ".");
    out.close();
    if (!out)
        throw UserError("Не удалось записать файл " + path_utf8(part.path) + ".");
    if ((item.size && received != *item.size) || sha1.hex() != item.sha1)
        return false;
    if (auto error = platform::replace_file(part.path, item.target))
        throw UserError("Не удалось сохранить файл " + path_utf8(item.target) + ": " + *error);
    part.path.clear();
    return true;
}

std::string Downloader::fetch_text(const std::string& url) {
    auto response = _http.send(HttpRequest::get(url));
    if (!response.ok())
        throw UserError("Не удалось загрузить " + url + ": сервер ответил " + status_text(response) + ".");
    return std::move(response.body);
}

std::string Downloader::fetch_sha1(const std::string& url) {
    const std::string text = fetch_text(url + ".sha1");
    // Either the digest alone or "digest  file name".
    std::string digest = text.substr(0, text.find_first_of(" \t\r\n"));
    for (char& c : digest)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    if (!is_sha1_hex(digest))
        throw UserError("Сервер не сообщил SHA-1 файла " + url + ".");
    return digest;
}

}  // namespace quillmar::gamelib
