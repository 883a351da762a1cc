#include "provision/pack/staged_unpack.h"

#include <system_error>

#include "core/parallel.h"
#include "core/paths.h"
#include "core/scoped_folder.h"
#include "core/user_error.h"
#include "core/uuid.h"
#include "platform/platform.h"
#include "provision/pack/launcher_files.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

void move_into_place(const fs::path& from, const fs::path& to, const std::string& relative) {
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    if (error)
        throw UserError("Не удалось распаковать " + relative + ": " + error.message(), ErrorKind::disk);
    if (const Done moved = platform::replace_file(from, to); !moved)
        throw UserError("Не удалось распаковать " + relative + ": " + moved.error(), ErrorKind::disk);
}

}  // namespace

void unpack_over(const fs::path& archive, const fs::path& destination, const UnpackWatch& watch,
                 const ArchiveLimits& limits) {
    fs::create_directories(destination);
    const fs::path root = fs::canonical(destination);
    const ScopedFolder staging(root / u8path(std::string(UNPACK_STAGING_PREFIX) + uuid4()));
    const auto members = safe_unpack_staged(archive, root, staging.path(), limits, watch);
    // The launcher's own files (its lock, the record, the mod's key, the ticket's folder) are no
    // archive's to bring: one that did would take the lock or the key from under the launcher.
    for (const StagedMember& member : members)
        if (is_launcher_file(member.path))
            throw UserError(UNSAFE_ARCHIVE_PATH);
    throw_if_stopped(watch.stop);  // the last chance: from here on the folder changes
    for (const StagedMember& member : members) {
        const fs::path target = root / u8path(member.path);
        if (member.kind == StagedMember::Kind::folder) {
            std::error_code error;
            fs::create_directories(target, error);
            if (error && !fs::is_directory(target))
                throw UserError("Не удалось распаковать " + member.path + ": " + error.message(),
                                ErrorKind::disk);
            continue;
        }
        move_into_place(staging.path() / u8path(member.path), target, member.path);
    }
}

}  // namespace quillmar
