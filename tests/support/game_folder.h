#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quillmar::test {

// Every regular file below `folder` by its "/"-separated relative path, with its SHA-256: two
// looks at a folder differ exactly when a file came, went or changed.
std::map<std::string, std::string> folder_digests(const std::filesystem::path& folder);

// Files or folders below `folders` that only a run in progress should have: download parts and
// resume state, the JSON writer's temporaries, unpack and Java staging folders, the Java archive.
std::vector<std::string> run_leftovers(const std::vector<std::filesystem::path>& folders);

// Overwrites the file's first bytes (its size stays), as a failing disk or an editor would.
void corrupt_file(const std::filesystem::path& path);

}  // namespace quillmar::test
