#include "provision/pack/pack_repair.h"

#include <set>
#include <vector>

#include "core/parallel.h"
#include "core/text.h"
#include "core/user_error.h"
#include "net/url_rules.h"
#include "provision/pack/pack_downloads.h"
#include "provision/pack/pack_files.h"
#include "provision/pack/pack_record.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

struct Listed {
    const PackFileEntry* entry;
    std::string url;
    std::string digest;
    fs::path target;
};

std::vector<Listed> repairable(const PackSyncSetup& setup, const PackMeta& meta) {
    ConfinedRoot confiner(setup.game_dir);
    std::set<fs::path> seen;
    std::vector<Listed> listed;
    for (const PackFileEntry& entry : meta.files) {
        const std::string digest = lower_case(entry.sha256);
        std::string url = resolve_launcher_url(entry.url, setup.api_base);
        if (entry.path.empty() || url.empty())
            continue;
        if (!is_valid_sha256(digest))
            throw UserError("Патч без sha256: " + entry.path);
        fs::path target = pack_file_path(confiner, entry.path);
        if (seen.insert(target).second)
            listed.push_back({&entry, std::move(url), digest, std::move(target)});
    }
    return listed;
}

}  // namespace

PackRepair repair_pack(const PackSyncSetup& setup) {
    const auto meta = fetch_pack_meta(setup.http, setup.api_base, setup.meta_cache, setup.stop);
    fs::create_directories(setup.game_dir);
    const std::vector<Listed> listed = repairable(setup, *meta);

    std::vector<char> right(listed.size(), 0);
    BatchProgress checked([&setup](const StepProgress& step) { setup.sink.progress(step); }, 0,
                          listed.size());
    checked.start();
    run_all_or_throw(
        listed.size(), PACK_DOWNLOAD_WORKERS,
        [&](std::size_t i, std::stop_token) {
            try {
                right[i] = matching_stat_sig(listed[i].target, listed[i].digest, nullptr).has_value();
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
                {listed[i].entry->path, listed[i].url, listed[i].target.native(), listed[i].digest,
                 listed[i].entry->size > 0 ? std::optional(listed[i].entry->size) : std::nullopt});
    if (!pending.empty()) {
        const auto failures = download_all(setup.http, setup.clock, pending, setup.sink,
                                           PACK_DOWNLOAD_WORKERS, setup.stop, Flush::each_file);
        if (!failures.empty())
            throw UserError(downloads_failure_text(failures));
    }

    PackRecord record = PackRecord::load(setup.game_dir);
    FingerprintMap files = record.files();
    for (const Listed& file : listed)
        files.set(file.entry->path, pack_file_fingerprint(file.target, file.digest));
    record.set_files(std::move(files));
    record.save(setup.game_dir);
    return {static_cast<int>(listed.size()), static_cast<int>(pending.size())};
}

}  // namespace quillmar
