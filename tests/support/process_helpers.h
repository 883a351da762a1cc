#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace quillmar::test {

// The id of a process that has run and been reaped: nothing runs under it now.
long long finished_pid();

// A shell script padded with a comment to exactly `size` bytes, executable unless told.
void write_padded_script(const std::filesystem::path& path, const std::string& body, std::size_t size,
                         bool executable = true);

// Waits (bounded) for a file that another process is expected to create.
bool wait_for_file(const std::filesystem::path& path, std::chrono::seconds limit = std::chrono::seconds(20));

std::vector<std::string> read_lines(const std::filesystem::path& path);

// The message of an update-log line, without its "[YYYY-MM-DD HH:MM:SS] " stamp; the
// stamp's form is checked.
std::vector<std::string> log_messages(const std::filesystem::path& path);

}  // namespace quillmar::test
