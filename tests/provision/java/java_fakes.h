#pragma once

#include <filesystem>
#include <string>

namespace quillmar::test {

// A stand-in runtime: a script that prints `version_line` to standard error, as java does.
void write_fake_java(const std::filesystem::path& path, const std::string& version_line);

// A stand-in runtime that never answers.
void write_hanging_java(const std::filesystem::path& path);

// The line a runtime of that version prints first ("openjdk version \"17.0.10\" 2024-01-16").
std::string openjdk_line(const std::string& version);

}  // namespace quillmar::test
