#include "provision/pack_check.h"

#include <vector>

#include "core/text.h"
#include "provision/pack_files.h"

namespace quillmar {

std::optional<UnchangedFiles> check_unchanged_files(const PackMeta& meta, const PackRecord& record,
                                                    ConfinedRoot& confiner) {
    const auto& recorded = record.files().items();
    bool current = recorded.size() == meta.files.size();
    std::vector<FileStatSig> sigs;
    sigs.reserve(meta.files.size());
    for (size_t i = 0; i < meta.files.size(); ++i) {
        const PackFileEntry& entry = meta.files[i];
        const std::string digest = lower_case(entry.sha256);
        if (entry.path.empty() || !is_valid_sha256(digest))
            return std::nullopt;
        const auto sig =
            matching_stat_sig(pack_file_path(confiner, entry.path), digest, record.fingerprint(entry.path));
        if (!sig)
            return std::nullopt;
        if (current) {
            const auto& [path, known] = recorded[i];
            current = path == entry.path && known.sha256 == digest && known.size == sig->size &&
                      known.mtime_ns == sig->mtime_ns;
        }
        sigs.push_back(*sig);
    }
    UnchangedFiles unchanged{current, {}};
    if (!current)
        for (size_t i = 0; i < meta.files.size(); ++i)
            unchanged.files.set(meta.files[i].path,
                                {lower_case(meta.files[i].sha256), sigs[i].size, sigs[i].mtime_ns});
    return unchanged;
}

}  // namespace quillmar
