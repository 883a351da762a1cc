#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::gamelib {

// Reading jars (ZIP) through core's ArchiveReader. Failures to open or read throw
// std::runtime_error with libarchive's text and the jar's path.

// Names of the regular files in the jar, in archive order.
std::vector<std::string> list_jar_files(const std::filesystem::path& jar);

// The bytes of one member (a name without a leading "/"), or nothing when it isn't there.
std::optional<std::string> read_jar_entry(const std::filesystem::path& jar, std::string_view name);

// Unpacks the jar's regular files into `target`, leaving out names that start with one of
// `exclude` (e.g. "META-INF/"). Every name is checked before anything is written: one that
// would land outside `target` fails the whole call with UserError. Links are not unpacked.
void unpack_jar(const std::filesystem::path& jar, const std::filesystem::path& target,
                const std::vector<std::string>& exclude = {});

// "Main-Class" of a META-INF/MANIFEST.MF text (lines continued after a leading blank), or "".
std::string manifest_main_class(std::string_view manifest);

}  // namespace quillmar::gamelib
