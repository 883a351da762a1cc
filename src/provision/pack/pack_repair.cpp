#include "provision/pack/pack_repair.h"

#include <vector>

#include "core/parallel.h"
#include "core/text.h"
#include "core/user_error.h"
#include "provision/pack/pack_downloads.h"
#include "provision/pack/pack_files.h"
#include "provision/pack/pack_list.h"
#include "provision/pack/pack_record.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

// What the file check fetches: the listed files with an address.
std::vector<ListedFile> repairable(const PackSyncSetup& setup, const PackMeta& meta) {
    std::vector<ListedFile> listed =
        read_pack_list(meta, ConfinedRoot(setup.game_dir), setup.api_base, setup.workers);
    std::erase_if(listed, [](const ListedFile& file) { return file.url.empty(); });
    return listed;
}

}  // namespace

PackRepair repair_pack(const PackSyncSetup& setup) {
    const auto meta = fetch_pack_meta(setup.http, setup.api_base, setup.meta_cache, setup.stop);
    fs::create_directories(setup.game_dir);
    const std::vector<ListedFile> listed = repairable(setup, *meta);

    std::vector<char> right(listed.size(), 0);
    BatchProgress checked([&setup](const StepProgress& step) { setup.sink.progress(step); }, 0,
                          listed.size());
    checked.start();
    run_all_or_throw(
        listed.size(), PACK_DOWNLOAD_WORKERS,
        [&](std::size_t i, std::stop_token) {
            try {
                right[i] =
                    matching_stat_sig(fs::path(listed[i].target), listed[i].digest, nullptr).has_value();
            } catch (const std::exception&) {
                right[i] = 0;  // unreadable: fetched again
            }
            checked.file_done();
        },
        setup.stop);
    throw_if_stopped(setup.stop);

    std::vector<PendingDownload> pending;
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (!right[i])
            pending.push_back(
                {listed[i].entry->path, listed[i].url, listed[i].target, listed[i].digest,
                 listed[i].entry->size > 0 ? std::optional(listed[i].entry->size) : std::nullopt});
    if (!pending.empty()) {
        const auto failures = download_all(setup.http, setup.clock, pending, setup.sink,
                                           PACK_DOWNLOAD_WORKERS, setup.stop, Flush::each_file);
        if (!failures.empty())
            throw UserError(downloads_failure_text(failures));
    }

    PackRecord record = PackRecord::load(setup.game_dir);
    FingerprintMap files = record.files();
    for (const ListedFile& file : listed)
        files.set(file.entry->path, pack_file_fingerprint(fs::path(file.target), file.digest));
    record.set_files(std::move(files));
    record.save(setup.game_dir);
    return {static_cast<int>(listed.size()), static_cast<int>(pending.size())};
}

}  // namespace quillmar
