#pragma once

#include <filesystem>

namespace quillmar {

// Whether the name is a link of any kind, not followed: a symbolic link, and on Windows any
// reparse point, a junction included. MinGW's std::filesystem::symlink_status looks through
// them all, so every link check goes through here.
bool is_link(const std::filesystem::path& path);
// The same for a name whose symlink_status is at hand (no second look on POSIX).
bool is_link(const std::filesystem::path& path, const std::filesystem::file_status& link_status);
// For an entry of a folder's listing; one whose type can't be told counts as a link.
bool is_link(const std::filesystem::directory_entry& entry);

// The path made absolute with every link on the way followed, as std::filesystem::weakly_canonical
// does; on Windows the existing part is asked of the system itself (GetFinalPathNameByHandleW),
// since MinGW's canonical form doesn't look through junctions.
std::filesystem::path resolved_path(const std::filesystem::path& path, std::error_code& error);

}  // namespace quillmar
