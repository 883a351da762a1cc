#include "launch/game_output_log.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/local_time.h"
#include "core/paths.h"
#include "launch/doctor/crash_evidence.h"
#include "platform/owned_file.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

constexpr int NAME_TRIES = 50;

bool run_log_name(const std::string& name) {
    return name.size() > GAME_OUTPUT_LOG_PREFIX.size() + 4 && name.starts_with(GAME_OUTPUT_LOG_PREFIX) &&
           name.ends_with(".log");
}

std::string shown_argument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    for (const char c : argument)
        quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

void note_launch_command(const fs::path& output_log, const std::vector<std::string>& command) {
    if (output_log.empty())
        return;
    std::string line(LAUNCH_LINE_PREFIX);
    bool token_next = false;
    for (const std::string& argument : command) {
        line += " " + (token_next ? std::string("<access token>") : shown_argument(argument));
        token_next = argument == "--accessToken";
    }
    try {
        platform::OwnedFile log = platform::OwnedFile::open_append(output_log);
        log.write(line + "\n");
        log.close();
    } catch (const fs::filesystem_error&) {
        // The game still starts; its log only lacks the line.
    }
}

void prune_game_output_logs(const fs::path& folder, std::size_t keep) {
    std::vector<std::pair<fs::file_time_type, fs::path>> logs;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // Names are read without a look at each file: only run logs cost more.
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code entry_error;
        if (!run_log_name(path_utf8(it->path().filename())) || !it->is_regular_file(entry_error))
            continue;
        const fs::file_time_type modified = it->last_write_time(entry_error);
        if (!entry_error)
            logs.emplace_back(modified, it->path());
    }
    if (logs.size() <= keep)
        return;
    // Newest first; equal times by name, whose stamp orders them too.
    std::sort(logs.begin(), logs.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    for (std::size_t i = keep; i < logs.size(); ++i)
        fs::remove(logs[i].second, ec);
}

fs::path new_game_output_log(const fs::path& game_dir, std::chrono::system_clock::time_point now) {
    const fs::path folder = game_dir / "logs";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return {};
    const std::string stem = std::string(GAME_OUTPUT_LOG_PREFIX) +
                             local_time_text(std::chrono::system_clock::to_time_t(now), "%Y-%m-%d_%H-%M-%S");
    for (int attempt = 1; attempt <= NAME_TRIES; ++attempt) {
        const std::string name = stem + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".log";
        const fs::path path = folder / u8path(name);
        try {
            platform::OwnedFile::create_new(path).close();
        } catch (const fs::filesystem_error&) {
            if (fs::exists(path, ec))
                continue;
            return {};
        }
        prune_game_output_logs(folder, GAME_OUTPUT_LOGS_KEPT);
        return path;
    }
    return {};
}

}  // namespace quillmar
