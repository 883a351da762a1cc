#include "gamelib/downloads.h"

#include <map>

#include "core/hashing.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/saturating.h"
#include "core/user_error.h"
#include "net/http_status_error.h"
#include "net/verified_download.h"

namespace quillmar::gamelib {

namespace fs = std::filesystem;

namespace {

constexpr int ATTEMPTS = 2;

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
            throw UserError("Два разных файла игры претендуют на одно место: " + path_utf8(item.target) + ".",
                            ErrorKind::integrity);
    }
    return unique;
}

void check_item(const DownloadItem& item) {
    if (!is_sha1_hex(item.sha1))
        throw UserError("Для файла " + item.url + " не указана SHA-1.", ErrorKind::integrity);
    // Every address comes from a file fetched over HTTPS; a plain one would break that chain.
    if (!item.url.starts_with("https://"))
        throw UserError("Недопустимый адрес загрузки: " + item.url + ".", ErrorKind::refused);
}

}  // namespace

void Downloader::ensure_one(const DownloadItem& item) {
    check_item(item);
    throw_if_stopped(_stop);
    count(1, 0);
    if (file_matches(item.target, Digest::sha1(item.sha1), item.size))
        return;
    download(item, {}, {});
    count(0, 1);
}

void Downloader::count(int checked, int downloaded) {
    const std::lock_guard lock(_totals_mutex);
    _totals.files_checked += checked;
    _totals.files_downloaded += downloaded;
}

DownloadStats Downloader::totals() const {
    const std::lock_guard lock(_totals_mutex);
    return _totals;
}

DownloadStats Downloader::ensure(std::vector<DownloadItem> items, Reporter& reporter,
                                 const std::string& what) {
    items = unique_targets(std::move(items));
    for (const auto& item : items)
        check_item(item);
    DownloadStats stats;
    stats.files_checked = static_cast<int>(items.size());
    reporter.status(what + ": проверяем файлы…");

    // Each file is read whole: the tally lets a long check be seen, and a stop ends it.
    BatchProgress checked([&reporter](const StepProgress& step) { reporter.progress(step); }, 0,
                          items.size());
    checked.start();
    std::vector<char> wanted(items.size(), 0);
    run_all_or_throw(
        items.size(), _parallel,
        [&](size_t i, std::stop_token) {
            wanted[i] = !file_matches(items[i].target, Digest::sha1(items[i].sha1), items[i].size);
            checked.file_done();
        },
        _stop);
    throw_if_stopped(_stop);
    count(stats.files_checked, 0);
    std::vector<DownloadItem> missing;
    std::uint64_t total = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (wanted[i]) {
            total = saturating_add(total, items[i].size.value_or(0));
            missing.push_back(items[i]);
        }
    if (missing.empty()) {
        reporter.status(what + ": все файлы на месте");
        return stats;
    }

    reporter.status(what + ": загружаем файлы…");
    BatchProgress tally([&reporter](const StepProgress& step) { reporter.progress(step); }, total,
                        missing.size());
    tally.start();
    const auto on_bytes = [&tally](std::size_t bytes) { tally.bytes(bytes); };
    run_all_or_throw(
        missing.size(), _parallel,
        [&](size_t i, std::stop_token stop) {
            download(missing[i], on_bytes, stop);
            tally.file_done();
        },
        _stop);
    stats.files_downloaded = static_cast<int>(missing.size());
    stats.bytes_downloaded = tally.bytes_done();
    count(0, stats.files_downloaded);
    return stats;
}

void Downloader::download(const DownloadItem& item, const std::function<void(std::size_t)>& on_bytes,
                          std::stop_token stop) {
    const DownloadSpec spec{item.url,
                            item.target,
                            Digest::sha1(item.sha1),
                            item.size,
                            DOWNLOAD_CEILING,
                            {},
                            "Файл " + item.url + " пришёл повреждённым: размер или SHA-1 не совпадают."};
    // The batch's stop (another file failed) or the downloader's own (the play was stopped).
    std::stop_source either;
    const std::stop_callback batch_stopped(stop, [&] { either.request_stop(); });
    const std::stop_callback play_stopped(_stop, [&] { either.request_stop(); });
    for (int attempt = 1;; ++attempt) {
        try {
            download_verified(_http, spec, on_bytes, either.get_token());
            return;
        } catch (const HttpStatusError& error) {
            throw UserError("Не удалось загрузить " + item.url + ": сервер ответил " +
                                std::to_string(error.status()) + ".",
                            ErrorKind::network);
        } catch (const UserError& error) {
            const bool repeatable = error.kind() == ErrorKind::integrity ||
                                    (error.kind() == ErrorKind::network && !either.stop_requested());
            if (attempt >= ATTEMPTS || !repeatable)
                throw;
        }
    }
}

std::string Downloader::fetch_text(const std::string& url) {
    HttpRequest request = HttpRequest::get(url);
    request.stop = _stop;
    auto response = _http.send(request);
    if (!response.ok())
        throw UserError("Не удалось загрузить " + url + ": сервер ответил " + status_text(response) + ".",
                        ErrorKind::network);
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
        throw UserError("Сервер не сообщил SHA-1 файла " + url + ".", ErrorKind::integrity);
    return digest;
}

}  // namespace quillmar::gamelib
