#include "provision/pack/pack_sync.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "core/archive.h"
#include "core/disk_space.h"
#include "core/parallel.h"
#include "core/text.h"
#include "core/user_error.h"
#include "net/url_rules.h"
#include "platform/named_thread.h"
#include "platform/platform.h"
#include "provision/game_folder_lock.h"
#include "provision/pack/download_file.h"
#include "provision/pack/launcher_files.h"
#include "provision/pack/pack_check.h"
#include "provision/pack/pack_cleanup.h"
#include "provision/pack/pack_downloads.h"
#include "provision/pack/pack_files.h"
#include "provision/pack/pack_list.h"
#include "provision/pack/pack_record.h"
#include "provision/pack/staged_unpack.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

std::optional<std::uint64_t> listed_size(std::uint64_t size) {
    return size > 0 ? std::optional(size) : std::nullopt;
}

// Whether the record names this pack and the archive last unpacked: then its files may be
// found unchanged (with a new archive every file is hashed afresh anyway).
bool same_pack(const PackMeta& meta, const PackRecord& record) {
    return record.version() == meta.version &&
           !(meta.bootstrap && record.bootstrap() != meta.bootstrap->version);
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

    // What the archive unpacks to is known only now, from its own directory: a pack of text
    // deflates many times over. It is checked before anything is written, and the unpack held to
    // it, so an archive that declared less than it holds is refused rather than fill the disk.
    ArchiveLimits limits;
    if (const auto unpacked = declared_unpacked_bytes(archive, limits)) {
        if (const auto free = platform::free_disk_bytes(setup.game_dir); free && *unpacked > *free)
            throw UserError(space_refusal(*unpacked, *free), ErrorKind::disk);
        limits.max_bytes = std::min(limits.max_bytes, *unpacked);
    }
    // Over the game folder only once every member is out: a stop leaves the folder as it was.
    const UnpackWatch watch{
        setup.stop, [&setup](std::uint64_t done, std::uint64_t total) {
            setup.sink.progress({StepProgress::Unit::files, done, total, PACK_UNPACK_CAPTION});
        }};
    unpack_over(archive, setup.game_dir, watch, limits);
    record.set_bootstrap(bootstrap.version);
    record.clear_fingerprints();
}

// The listed files to fetch: those with an address that are missing or wrong. A file the record
// can't vouch for is hashed: on as many threads as the downloads take, since a pack without its
// record is hashed whole.
std::vector<PendingDownload> plan(const PackSyncSetup& setup, const std::vector<ListedFile>& listed,
                                  const PackRecord& record) {
    std::vector<char> right(listed.size(), 1);
    run_all_or_throw(
        listed.size(), setup.workers,
        [&](size_t k, const std::stop_token& stop) {
            throw_if_stopped(stop);
            const ListedFile& file = listed[k];
            if (!file.url.empty())
                right[k] = matching_stat_sig(fs::path(file.target), file.digest,
                                             record.fingerprint(file.entry->path))
                               .has_value();
        },
        setup.stop);
    std::vector<PendingDownload> pending;
    for (size_t k = 0; k < listed.size(); ++k)
        if (!right[k])
            pending.push_back({listed[k].entry->path, listed[k].url, listed[k].target, listed[k].digest,
                               listed_size(listed[k].entry->size)});
    return pending;
}

// Fingerprints of the files this run has verified: every file with an address (fetched or
// found right); one without only when it proves right, so a wrong file never passes on a
// fingerprint later.
FingerprintMap fingerprints(const std::vector<ListedFile>& listed, const PackRecord& record, int workers) {
    std::vector<std::optional<PackFileFingerprint>> found(listed.size());
    run_in_slices(listed.size(), workers, PACK_CHECK_SLICE, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const ListedFile& file = listed[i];
            const fs::path target(file.target);
            if (!file.url.empty() ||
                matching_stat_sig(target, file.digest, record.fingerprint(file.entry->path)))
                found[i] = pack_file_fingerprint(target, file.digest);
        }
    });
    FingerprintMap files;
    files.reserve(listed.size());
    for (size_t i = 0; i < listed.size(); ++i)
        if (found[i])
            files.set(listed[i].entry->path, std::move(*found[i]));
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
    std::jthread sweeping = platform::start_joined_thread("quillmar-sweep", [&game_dir = setup.game_dir] {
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
    const auto read_list = [&] {
        return read_pack_list(*meta, ConfinedRoot(setup.game_dir), setup.api_base, setup.workers);
    };
    std::optional<std::vector<ListedFile>> listed;
    std::optional<UnchangedFiles> unchanged;
    if (same_pack(*meta, record)) {
        listed = read_pack_list(*meta, ConfinedRoot(setup.game_dir), setup.api_base, setup.workers,
                                Addresses::later);
        unchanged = check_unchanged_files(*listed, record, setup.workers);
        if (!unchanged)
            resolve_addresses(*listed, setup.api_base, setup.workers);
    }
    if (unchanged) {
        swept();
        keep_unchanged(*meta, record, setup.game_dir, std::move(*unchanged));
        return;
    }

    if (meta->bootstrap && record.bootstrap() != meta->bootstrap->version && !meta->bootstrap->url.empty()) {
        swept();
        unpack_bootstrap(setup, *meta->bootstrap, record);
        listed.reset();  // links the archive made lead somewhere now: read under the same rule again
    }
    if (!listed)
        listed = read_list();

    const std::vector<PendingDownload> pending = plan(setup, *listed, record);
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
    record.set_files(fingerprints(*listed, record, setup.workers));
    record.save(setup.game_dir);
}

}  // namespace quillmar
