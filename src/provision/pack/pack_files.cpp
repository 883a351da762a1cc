#include "provision/pack/pack_files.h"

#include <algorithm>
#include <system_error>

#include "core/hashing.h"
#include "core/paths.h"
#include "core/text.h"
#include "platform/platform.h"
#include "provision/pack/launcher_files.h"

namespace quillmar {

namespace fs = std::filesystem;

std::optional<FileStatSig> file_stat_sig(const fs::path& path) {
    const auto stat = platform::regular_file_stat(path);
    if (!stat)
        return std::nullopt;
    return FileStatSig{stat->size, stat->mtime_ns};
}

std::optional<FileStatSig> matching_stat_sig(const fs::path& path, std::string_view digest,
                                             const PackFileFingerprint* fingerprint) {
    auto sig = file_stat_sig(path);
    if (!sig || !is_valid_sha256(digest))
        return std::nullopt;
    // The launcher records digests in lower case: the copy for any other case is the rare one.
    if (fingerprint && fingerprint->size == sig->size && fingerprint->mtime_ns == sig->mtime_ns &&
        (fingerprint->sha256 == digest || lower_case(fingerprint->sha256) == digest))
        return sig;
    if (sha256_file(path) != digest)
        return std::nullopt;
    return sig;
}

bool pack_file_matches(const fs::path& path, const std::string& digest,
                       const std::optional<PackFileFingerprint>& fingerprint) {
    return matching_stat_sig(path, digest, fingerprint ? &*fingerprint : nullptr).has_value();
}

PackFileFingerprint pack_file_fingerprint(const fs::path& path, std::string_view digest) {
    const auto sig = file_stat_sig(path).value_or(FileStatSig{});
    return {lower_case(digest), sig.size, sig.mtime_ns};
}

namespace {

// `target` relative to `root`, both resolved: the text after the root's where it begins with
// it, the usual case, which spares splitting both into their steps for every file.
fs::path inside_part(const fs::path& target, const fs::path& root) {
    const auto& text = target.native();
    const auto& top = root.native();
    if (text.size() > top.size() + 1 && text.starts_with(top) &&
        fs::path::preferred_separator == text[top.size()] &&
        text[top.size() + 1] != fs::path::preferred_separator)
        return fs::path(text.substr(top.size() + 1));
    return target.lexically_relative(root);
}

}  // namespace

fs::path pack_path(ConfinedRoot& root, std::string_view relative) {
    auto resolved = root.resolve(relative);
    if (!resolved)
        throw UserError(PATCH_PATH_ESCAPES, ErrorKind::refused);
    return std::move(*resolved);
}

fs::path pack_file_path(ConfinedRoot& root, std::string_view relative) {
    fs::path target = pack_path(root, relative);
    if (target.native() == root.root().native())  // both resolved: the text tells
        throw UserError(PATCH_PATH_ESCAPES);
    // Where the path leads once resolved, so that no spelling or link reaches them either.
    std::string inside = path_utf8(inside_part(target, root.root()));
    std::replace(inside.begin(), inside.end(), '\\', '/');
    if (is_launcher_file(inside))
        throw UserError(PATCH_PATH_ESCAPES, ErrorKind::refused);
    // An 8.3 alias (QUILLM~1.JSO) opens the file of its long name on Windows.
    if (inside.find('~') != std::string::npos) {
        std::string long_form = path_utf8(inside_part(platform::long_path_form(target), root.root()));
        std::replace(long_form.begin(), long_form.end(), '\\', '/');
        if (is_launcher_file(long_form))
            throw UserError(PATCH_PATH_ESCAPES, ErrorKind::refused);
    }
    for (size_t start = 0; start < inside.size();) {
        const size_t end = std::min(inside.find('/', start), inside.size());
        if (platform::is_reserved_file_name(std::string_view(inside).substr(start, end - start)))
            throw UserError(std::string(RESERVED_FILE_NAME) + std::string(relative) + ".",
                            ErrorKind::refused);
        start = end + 1;
    }
    return target;
}

fs::path safe_patch_path(const fs::path& destination, std::string_view relative) {
    ConfinedRoot root(destination);
    return pack_path(root, relative);
}

}  // namespace quillmar
