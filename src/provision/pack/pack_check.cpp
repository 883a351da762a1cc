#include "provision/pack/pack_check.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "core/parallel.h"
#include "core/text.h"
#include "provision/pack/pack_files.h"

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
                                                    const ConfinedRoot& confiner, int workers) {
    const auto& recorded = record.files().items();
    const size_t count = meta.files.size();
    std::vector<FileStatSig> sigs(count);
    std::atomic<bool> wrong = false;
    std::atomic<bool> current = recorded.size() == count;
    run_in_slices(count, workers, PACK_CHECK_SLICE, [&](size_t begin, size_t end) {
        ConfinedRoot paths(confiner.root());  // one a thread: a shared one is a point they all queue at
        bool run_current = true;
        for (size_t i = begin; i < end && !wrong; ++i) {
            const PackFileEntry& entry = meta.files[i];
            std::string lowered;
            std::string_view digest = entry.sha256;
            if (!is_lower_case_sha256(digest)) {
                lowered = lower_case(digest);
                digest = lowered;
            }
            if (entry.path.empty() || !is_valid_sha256(digest)) {
                wrong = true;
                return;
            }
            // The record lists the files in the pack's order when nothing moved: no look-up then.
            const bool in_place = i < recorded.size() && recorded[i].first == entry.path;
            const PackFileFingerprint* fingerprint =
                in_place ? &recorded[i].second : record.fingerprint(entry.path);
            const auto sig = matching_stat_sig(pack_file_path(paths, entry.path), digest, fingerprint);
            if (!sig) {
                wrong = true;
                return;
            }
            sigs[i] = *sig;
            run_current = run_current && in_place && recorded[i].second.sha256 == digest &&
                          recorded[i].second.size == sig->size &&
                          recorded[i].second.mtime_ns == sig->mtime_ns;
        }
        if (!run_current)
            current = false;
    });
    if (wrong)
        return std::nullopt;
    UnchangedFiles unchanged{current, {}};
    if (!current)
        for (size_t i = 0; i < count; ++i)
            unchanged.files.set(meta.files[i].path,
                                {lower_case(meta.files[i].sha256), sigs[i].size, sigs[i].mtime_ns});
    return unchanged;
}

}  // namespace quillmar
