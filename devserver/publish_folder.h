#pragma once

#include <filesystem>
#include <functional>

namespace quillmar::devserver {

// Fills a fresh sibling folder and renames it to `target` in one step, so that a reader (or a
// second stand-in starting at the same time) never sees a half-made folder. A `target` that is
// there by then stays when `usable` accepts it (another process got there first: tests start
// in parallel, and one may already serve with that folder's certificate); otherwise it is moved
// aside and replaced.
void publish_folder(const std::filesystem::path& target,
                    const std::function<void(const std::filesystem::path& folder)>& fill,
                    const std::function<bool(const std::filesystem::path& folder)>& usable);

}  // namespace quillmar::devserver
