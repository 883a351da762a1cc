#pragma once

#include <filesystem>
#include <functional>

namespace quillmar::devserver {

// Fills a fresh sibling folder and renames it to `target` in one step, so that a reader (or a
// second stand-in starting at the same time) never sees a half-made folder. When another
// process got there first, its folder stays and ours is dropped. An existing `target` that the
// caller found unusable is removed first.
void publish_folder(const std::filesystem::path& target,
                    const std::function<void(const std::filesystem::path& folder)>& fill);

}  // namespace quillmar::devserver
