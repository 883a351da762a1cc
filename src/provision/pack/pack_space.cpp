#include "provision/pack/pack_space.h"

#include <algorithm>
#include <vector>

#include "core/saturating.h"
#include "core/text.h"
#include "core/user_error.h"
#include "provision/pack/pack_files.h"
#include "provision/pack/pack_list.h"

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
    std::vector<ListedFile> listed;
    try {
        listed = read_pack_list(meta, ConfinedRoot(game_dir), api_base, 1);
    } catch (const UserError&) {
        // the sync refuses this list and says why; nothing of it is written
    }
    std::uint64_t files = 0;
    for (const ListedFile& file : listed) {
        const fs::path target(file.target);
        if (!file.url.empty() && !vouched_for(target, file.digest, record.fingerprint(file.entry->path)))
            files = saturating_add(files, file.entry->size);
    }
    const bool unpack_due =
        meta.bootstrap && record.bootstrap() != meta.bootstrap->version && !meta.bootstrap->url.empty();
    if (!unpack_due)
        return files;
    const std::uint64_t archive = meta.bootstrap->size;
    return saturating_add(archive, std::max(archive, files));
}

}  // namespace quillmar
