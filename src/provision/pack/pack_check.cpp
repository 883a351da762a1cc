#include "provision/pack/pack_check.h"

#include <atomic>
#include <vector>

#include "core/parallel.h"
#include "provision/pack/pack_files.h"

namespace quillmar {

std::optional<UnchangedFiles> check_unchanged_files(const std::vector<ListedFile>& listed,
                                                    const PackRecord& record, int workers) {
    const auto& recorded = record.files().items();
    const size_t count = listed.size();
    std::vector<FileStatSig> sigs(count);
    std::atomic<bool> wrong = false;
    std::atomic<bool> current = recorded.size() == count;
    run_in_slices(count, workers, PACK_CHECK_SLICE, [&](size_t begin, size_t end) {
        bool run_current = true;
        for (size_t i = begin; i < end && !wrong; ++i) {
            const ListedFile& file = listed[i];
            // The record lists the files in the list's order when nothing moved: no look-up then.
            const bool in_place = i < recorded.size() && recorded[i].first == file.entry->path;
            const PackFileFingerprint* fingerprint =
                in_place ? &recorded[i].second : record.fingerprint(file.entry->path);
            const auto sig = matching_stat_sig(std::filesystem::path(file.target), file.digest, fingerprint);
            if (!sig) {
                wrong = true;
                return;
            }
            sigs[i] = *sig;
            run_current = run_current && in_place && recorded[i].second.sha256 == file.digest &&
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
            unchanged.files.set(listed[i].entry->path, {listed[i].digest, sigs[i].size, sigs[i].mtime_ns});
    return unchanged;
}

}  // namespace quillmar
