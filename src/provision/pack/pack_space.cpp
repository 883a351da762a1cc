#include "provision/pack/pack_space.h"

#include <algorithm>
#include <set>

#include "core/saturating.h"
#include "core/text.h"
#include "core/user_error.h"
#include "net/url_rules.h"
#include "provision/pack/pack_files.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

bool vouched_for(const fs::path& target, const std::string& digest, const PackFileFingerprint* fingerprint) {
    if (!fingerprint || lower_case(fingerprint->sha256) != digest)
        return false;
    const auto sig = file_stat_sig(target);
    return sig && sig->size == fingerprint->size && sig->mtime_ns == fingerprint->mtime_ns;
}

}  // namespace

std::uint64_t pack_bytes_to_write(const PackMeta& meta, const PackRecord& record, const fs::path& game_dir,
                                  const std::string& api_base) {
    ConfinedRoot confiner(game_dir);
    std::set<fs::path> counted;
    std::uint64_t files = 0;
    for (const PackFileEntry& entry : meta.files) {
        const std::string digest = lower_case(entry.sha256);
        if (entry.path.empty() || !is_valid_sha256(digest) ||
            resolve_launcher_url(entry.url, api_base).empty())
            continue;
        fs::path target;
        try {
            target = pack_file_path(confiner, entry.path);
        } catch (const UserError&) {
            continue;
        }
        if (!counted.insert(target).second || vouched_for(target, digest, record.fingerprint(entry.path)))
            continue;
        files = saturating_add(files, entry.size);
    }
    const bool unpack_due =
        meta.bootstrap && record.bootstrap() != meta.bootstrap->version && !meta.bootstrap->url.empty();
    if (!unpack_due)
        return files;
    const std::uint64_t archive = meta.bootstrap->size;
    return saturating_add(archive, std::max(archive, files));
}

}  // namespace quillmar
