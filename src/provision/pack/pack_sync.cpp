#include "provision/pack/pack_sync.h"

#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/parallel.h"
#include "core/text.h"
#include "core/user_error.h"
#include "net/url_rules.h"
#include "platform/platform.h"
#include "provision/game_folder_lock.h"
#include "provision/pack/download_file.h"
#include "provision/pack/launcher_files.h"
#include "provision/pack/pack_check.h"
#include "provision/pack/pack_cleanup.h"
#include "provision/pack/pack_downloads.h"
#include "provision/pack/pack_files.h"
#include "provision/pack/pack_record.h"
#include "provision/pack/staged_unpack.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

std::optional<std::uint64_t> listed_size(std::uint64_t size) {
    return size > 0 ? std::optional(size) : std::nullopt;
}

// The record's version matches: whether every file still passes on its fingerprint (or its
// digest) and the archive is the one last unpacked. Writes nothing.
std::optional<UnchangedFiles> unchanged_pack(const PackMeta& meta, const PackRecord& record,
                                             const fs::path& game_dir, int workers) {
    // Checked first: with a new archive every file is hashed afresh anyway.
    if (meta.bootstrap && record.bootstrap() != meta.bootstrap->version)
        return std::nullopt;
    ConfinedRoot confiner(game_dir);
    return check_unchanged_files(meta, record, confiner, workers);
}

// An unchanged pack: dropped mods go, and the fingerprints are refreshed where they moved.
void keep_unchanged(const PackMeta& meta, PackRecord& record, const fs::path& game_dir,
                    UnchangedFiles unchanged) {
    cleanup_pack_leftovers(game_dir, meta.files);
    if (!unchanged.record_current) {
        record.set_files(std::move(unchanged.files));
        record.save(game_dir);
    }
}

void unpack_bootstrap(const PackSyncSetup& setup, const PackBootstrap& bootstrap, PackRecord& record) {
    const std::string digest = lower_case(bootstrap.sha256);
    const std::string url = resolve_launcher_url(bootstrap.url, setup.api_base);
    if (url.empty() || !is_valid_sha256(digest))
        throw UserError("Bootstrap пака без безопасного URL/sha256.");
    fs::create_directories(setup.update_dir);
    const fs::path archive = setup.update_dir / PACK_BOOTSTRAP_NAME;

    BatchProgress tally([&setup](const StepProgress& step) { setup.sink.progress(step); }, bootstrap.size, 1,
                        PACK_DOWNLOAD_CAPTION);
    tally.start();
    download_file(
        setup.http, setup.clock, url, archive, digest, [&tally](size_t bytes) { tally.bytes(bytes); },
        listed_size(bootstrap.size), setup.stop);
    tally.file_done();

    // Over the game folder only once every member is out: a stop leaves the folder as it was.
    const UnpackWatch watch{
        setup.stop, [&setup](std::uint64_t done, std::uint64_t total) {
            setup.sink.progress({StepProgress::Unit::files, done, total, PACK_UNPACK_CAPTION});
        }};
    unpack_over(archive, setup.game_dir, watch);
    record.set_bootstrap(bootstrap.version);
    record.clear_fingerprints();
}

// Which listed files are missing or wrong, into `pending`. Returns the target of every entry
// that the run makes right (in place or downloaded), in the system's path text (a path object
// for each of tens of thousands of files would hold its every step apart); entries without a
// usable URL have none, since they can't be downloaded.
using PlannedTargets = std::vector<std::optional<fs::path::string_type>>;
PlannedTargets plan(const PackSyncSetup& setup, const PackMeta& meta, const PackRecord& record,
                    const ConfinedRoot& confiner, std::vector<PendingDownload>& pending) {
    const size_t count = meta.files.size();
    PlannedTargets planned(count);
    std::vector<std::string> urls(count);
    std::vector<std::string> digests(count);
    const LauncherUrls launcher_urls(setup.api_base);
    run_in_slices(count, setup.workers, PACK_CHECK_SLICE, [&](size_t begin, size_t end) {
        ConfinedRoot paths(confiner.root());  // one a thread: a shared one is a point they all queue at
        for (size_t i = begin; i < end; ++i) {
            const PackFileEntry& entry = meta.files[i];
            digests[i] = lower_case(entry.sha256);
            urls[i] = launcher_urls.resolve(entry.url);
            if (entry.path.empty() || urls[i].empty())
                continue;
            if (!is_valid_sha256(digests[i]))
                throw UserError("Патч без sha256: " + entry.path);
            planned[i] = pack_file_path(paths, entry.path).native();
        }
    });
    // A file listed twice is fetched once; listed with two digests it can't satisfy both.
    std::vector<PendingDownload> candidates;  // each target once, in the pack's order
    std::unordered_map<std::basic_string_view<fs::path::value_type>, size_t> candidate_by_target;
    candidates.reserve(count);
    candidate_by_target.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (!planned[i])
            continue;
        const PackFileEntry& entry = meta.files[i];
        auto [known, first] = candidate_by_target.emplace(*planned[i], candidates.size());
        if (!first) {
            if (candidates[known->second].digest != digests[i])
                throw pack_meta_error(entry.path + " указан дважды с разными sha256");
            continue;
        }
        candidates.push_back(
            {entry.path, std::move(urls[i]), *planned[i], std::move(digests[i]), listed_size(entry.size)});
    }
    // A file the record can't vouch for is hashed: on as many threads as the downloads take,
    // since a pack without its record is hashed whole.
    std::vector<char> right(candidates.size());
    run_all_or_throw(
        candidates.size(), setup.workers,
        [&](size_t k, const std::stop_token& stop) {
            throw_if_stopped(stop);
            const PendingDownload& file = candidates[k];
            right[k] = matching_stat_sig(fs::path(file.target), file.digest, record.fingerprint(file.path))
                           .has_value();
        },
        setup.stop);
    for (size_t k = 0; k < candidates.size(); ++k)
        if (!right[k])
            pending.push_back(std::move(candidates[k]));
    return planned;
}

// Fingerprints of the files this run has verified. A file that couldn't be downloaded gets
// one only when it proves right, so a wrong file never passes on a fingerprint later.
FingerprintMap fingerprints(const PackMeta& meta, const PackRecord& record, const ConfinedRoot& confiner,
                            const PlannedTargets& planned, int workers) {
    std::vector<std::optional<PackFileFingerprint>> found(meta.files.size());
    run_in_slices(meta.files.size(), workers, PACK_CHECK_SLICE, [&](size_t begin, size_t end) {
        ConfinedRoot paths(confiner.root());
        for (size_t i = begin; i < end; ++i) {
            const PackFileEntry& entry = meta.files[i];
            const std::string digest = lower_case(entry.sha256);
            if (entry.path.empty() || !is_valid_sha256(digest))
                continue;
            const fs::path target = planned[i] ? fs::path(*planned[i]) : pack_file_path(paths, entry.path);
            if (planned[i] || matching_stat_sig(target, digest, record.fingerprint(entry.path)))
                found[i] = pack_file_fingerprint(target, digest);
        }
    });
    FingerprintMap files;
    files.reserve(meta.files.size());
    for (size_t i = 0; i < meta.files.size(); ++i)
        if (found[i])
            files.set(meta.files[i].path, std::move(*found[i]));
    return files;
}

}  // namespace

void ensure_pack(const PackSyncSetup& setup) {
    const auto meta = fetch_pack_meta(setup.http, setup.api_base, setup.meta_cache, setup.stop);
    std::optional<GameFolderLock> lock;
    if (!setup.game_folder_locked_by_caller)
        lock.emplace(setup.game_dir);
    // Beside the reading, checking and hashing, which make no temporaries it could take for
    // stale ones; it ends before anything is written (or on the way out).
    std::jthread sweeping([&game_dir = setup.game_dir] {
        try {
            sweep_stale_temporaries(game_dir);
        } catch (...) {  // out of memory at worst: a temporary left costs only disk space
        }
    });
    const auto swept = [&sweeping] {
        if (sweeping.joinable())
            sweeping.join();
    };
    PackRecord record = PackRecord::load(setup.game_dir);
    std::optional<UnchangedFiles> unchanged;
    if (record.version() == meta->version)
        unchanged = unchanged_pack(*meta, record, setup.game_dir, setup.workers);
    if (unchanged) {
        swept();
        keep_unchanged(*meta, record, setup.game_dir, std::move(*unchanged));
        return;
    }

    if (meta->bootstrap && record.bootstrap() != meta->bootstrap->version && !meta->bootstrap->url.empty()) {
        swept();
        unpack_bootstrap(setup, *meta->bootstrap, record);
    }

    // After the archive: links it made are seen by a fresh confiner.
    ConfinedRoot confiner(setup.game_dir);
    std::vector<PendingDownload> pending;
    const auto planned = plan(setup, *meta, record, confiner, pending);
    swept();
    if (!pending.empty()) {
        // One flush of the file system costs far less than one per file, where the system has it.
        const Flush flush = platform::FILE_SYSTEM_FLUSH ? Flush::by_caller : Flush::each_file;
        const auto failures =
            download_all(setup.http, setup.clock, pending, setup.sink, setup.workers, setup.stop, flush);
        if (!failures.empty())
            throw UserError(downloads_failure_text(failures));
        // The record vouches for these files from here on: they must be on the disk first.
        if (flush == Flush::by_caller)
            if (const Done flushed = platform::flush_file_system(setup.game_dir); !flushed)
                throw UserError("Не удалось записать файлы сборки на диск: " + flushed.error(),
                                ErrorKind::disk);
    }

    cleanup_pack_leftovers(setup.game_dir, meta->files);
    record.set_version(meta->version);
    record.set_files(fingerprints(*meta, record, confiner, planned, setup.workers));
    record.save(setup.game_dir);
}

}  // namespace quillmar
