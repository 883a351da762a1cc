#include "provision/pack_check.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "provision/pack_files.h"

namespace quillmar {

namespace {

// How the launcher itself lists and records a digest; anything else is lower-cased first.
bool is_lower_case_sha256(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

std::optional<UnchangedFiles> check_unchanged_files(const PackMeta& meta, const PackRecord& record,
                                                    ConfinedRoot& confiner) {
    const auto& recorded = record.files().items();
    bool current = recorded.size() == meta.files.size();
    std::vector<FileStatSig> sigs;
    sigs.reserve(meta.files.size());
    for (size_t i = 0; i < meta.files.size(); ++i) {
        const PackFileEntry& entry = meta.files[i];
        std::string lowered;
        std::string_view digest = entry.sha256;
        if (!is_lower_case_sha256(digest)) {
            lowered = lower_case(digest);
            if (!is_valid_sha256(lowered))
                return std::nullopt;
            digest = lowered;
        }
        if (entry.path.empty())
            return std::nullopt;
        // The record lists the files in the pack's order when nothing moved: no look-up then.
        const bool in_place = i < recorded.size() && recorded[i].first == entry.path;
        const PackFileFingerprint* fingerprint =
            in_place ? &recorded[i].second : record.fingerprint(entry.path);
        const auto sig = matching_stat_sig(pack_file_path(confiner, entry.path), digest, fingerprint);
        if (!sig)
            return std::nullopt;
        if (current) {
            const auto& known = recorded[i].second;
            current = in_place && known.sha256 == digest && known.size == sig->size &&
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
