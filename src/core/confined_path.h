#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillmar {

// A relative path from outside (metadata, archive members) in one portable form: backslashes
// read as "/", empty and "." steps dropped, ".." steps applied; "" is the top itself. Nothing
// when the path is absolute, names a drive, holds a colon anywhere (a drive-relative path or
// an alternate stream on Windows) or climbs above the top.
std::optional<std::string> normalize_relative_path(std::string_view text);

// A "/"-separated path from a downloaded file or an archive, checked by its text alone:
// relative, no drive or stream colons, no backslashes, no "." or ".." steps, no empty steps,
// no control characters. A trailing "/" (a folder entry) is allowed.
bool is_plain_relative_path(std::string_view path);

// root / path, or UserError naming the path when it is not plain.
std::filesystem::path confined_path(const std::filesystem::path& root, std::string_view path);

// Paths from outside, kept inside one folder with links on disk followed.
class ConfinedRoot {
  public:
    // The root is resolved once (absolute, links followed).
    explicit ConfinedRoot(const std::filesystem::path& root);

    const std::filesystem::path& root() const { return _root; }

    // The resolved path of `relative` under the root (the root itself for ""), or nothing when
    // the text or a link on the way leads outside. Folders are resolved, and searched for
    // links, once per instance, so a link made afterwards needs a new instance.
    std::optional<std::filesystem::path> resolve(std::string_view relative);

    bool contains(const std::filesystem::path& resolved) const;

  private:
    struct Folder {
        std::optional<std::filesystem::path> resolved;  // nothing when it leads outside
        bool may_hold_links = true;
    };
    Folder& folder(std::string_view normal);

    std::filesystem::path _root;
    std::map<std::string, Folder, std::less<>> _folders;  // by normalized path
};

}  // namespace quillmar
