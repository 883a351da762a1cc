#include "provision/pack_files.h"

#include <chrono>
#include <system_error>

#include "core/hashing.h"
#include "core/paths.h"
#include "core/text.h"

namespace quillmar {

namespace fs = std::filesystem;

std::optional<FileStatSig> file_stat_sig(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error)
        return std::nullopt;
    const auto written = fs::last_write_time(path, error);
    if (error)
        return std::nullopt;
    const auto since_epoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
    return FileStatSig{static_cast<std::int64_t>(size),
                       std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count()};
}

bool pack_file_matches(const fs::path& path, const std::string& digest,
                       const std::optional<PackFileFingerprint>& fingerprint) {
    const auto sig = file_stat_sig(path);
    if (!sig || !is_valid_sha256(digest))
        return false;
    if (fingerprint && lower_case(fingerprint->sha256) == digest && fingerprint->size == sig->size &&
        fingerprint->mtime_ns == sig->mtime_ns)
        return true;
    return sha256_file(path) == digest;
}

PackFileFingerprint pack_file_fingerprint(const fs::path& path, std::string_view digest) {
    const auto sig = file_stat_sig(path).value_or(FileStatSig{});
    return {lower_case(digest), sig.size, sig.mtime_ns};
}

fs::path PathConfiner::resolve(std::string_view relative) {
    auto resolved = _root.resolve(relative);
    if (!resolved)
        throw UserError(PATCH_PATH_ESCAPES);
    return *resolved;
}

fs::path safe_patch_path(const fs::path& destination, std::string_view relative) {
    return PathConfiner(destination).resolve(relative);
}

}  // namespace quillmar
