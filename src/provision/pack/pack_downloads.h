#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "net/http_session.h"
#include "net/verified_download.h"
#include "provision/provision_sink.h"

namespace quillmar {

// Eight at a time, as the game's files: a pack of a thousand small files behind 30 ms a request
// left four waiting more than the line took to carry them (bench/first_play_link: a first play
// 1.39× what a 10 MB/s line needs with four, 1.11× with eight, 1.06× with sixteen).
inline constexpr int PACK_DOWNLOAD_WORKERS = 8;

struct PendingDownload {
    std::string path;  // as the metadata spells it, for messages
    std::string url;
    std::filesystem::path::string_type target;  // as text: a path object keeps each step apart
    std::string digest;
    std::optional<std::uint64_t> size;  // listed: a longer body is refused
};

// What the pack's downloads show: the sync posts no status of its own.
inline constexpr std::string_view PACK_DOWNLOAD_CAPTION = "Скачиваем сборку…";

// Runs download_file for every item on `workers` threads of the shared pool and waits for all
// of them; one failure cancels nothing. Each file is made durable as `flush` says. Returns "path: text" for
// each failure, in the order they ended.
std::vector<std::string> download_all(HttpSession& http, Clock& clock,
                                      const std::vector<PendingDownload>& items, ProvisionSink& sink,
                                      int workers = PACK_DOWNLOAD_WORKERS, std::stop_token stop = {},
                                      Flush flush = Flush::each_file);

// "Ошибка загрузки патчей: " and the first three of download_all's failures, joined by "; ".
std::string downloads_failure_text(const std::vector<std::string>& failures);

}  // namespace quillmar
