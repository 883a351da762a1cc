#include "provision/pack/pack_downloads.h"

#include <exception>
#include <iostream>

#include "core/parallel.h"
#include "core/saturating.h"
#include "net/failure_words.h"
#include "provision/pack/download_file.h"

namespace quillmar {

namespace {

constexpr std::size_t LISTED_FAILURES = 3;

// The player reads a few words; the launcher's log keeps what the client and the system said.
std::string failure_text(const std::string& path, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        std::cerr << "quillmar: " << path << ": " << error.what() << std::endl;
    } catch (...) {
    }
    return failure_words(failure);
}

}  // namespace

std::vector<std::string> download_all(HttpSession& http, Clock& clock,
                                      const std::vector<PendingDownload>& items, ProvisionSink& sink,
                                      int workers, std::stop_token stop, Flush flush) {
    std::uint64_t bytes_total = 0;
    for (const auto& item : items)
        bytes_total = saturating_add(bytes_total, item.size.value_or(0));
    BatchProgress tally([&sink](const StepProgress& step) { sink.progress(step); }, bytes_total, items.size(),
                        PACK_DOWNLOAD_CAPTION);
    tally.start();

    const ByteCounter count = [&tally](std::size_t bytes) { tally.bytes(bytes); };
    auto download = [&](std::size_t index, std::stop_token job_stop) {
        const PendingDownload& item = items[index];
        try {
            download_file(http, clock, item.url, std::filesystem::path(item.target), item.digest, count,
                          item.size, job_stop, flush);
        } catch (...) {
            tally.file_done();
            throw;
        }
        tally.file_done();
    };
    std::vector<std::string> failures;
    for (const auto& failure : run_parallel(items.size(), workers, download, FailurePolicy::finish_all, stop))
        failures.push_back(items[failure.index].path + ": " +
                           failure_text(items[failure.index].path, failure.error));
    return failures;
}

std::string downloads_failure_text(const std::vector<std::string>& failures) {
    std::string text = "Ошибка загрузки патчей: ";
    for (std::size_t i = 0; i < failures.size() && i < LISTED_FAILURES; ++i)
        text += (i ? "; " : "") + failures[i];
    return text;
}

}  // namespace quillmar
