#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmar::platform {

inline constexpr std::string_view GAME_WATCH_THREAD_NAME = "quillmar-game-watch";

struct GameProcessSpec {
    std::filesystem::path program;
    std::vector<std::string> arguments{};  // after the program
    std::filesystem::path working_dir{};   // empty: this process's folder
    std::uint32_t creation_flags = 0;      // Windows only: exactly these, with Qt's own unicode flag
    // Set on top of this process's own environment.
    std::vector<std::pair<std::string, std::string>> environment{};
    // Standard output and error both appended to this file; empty: this process's own streams.
    std::filesystem::path output_file{};
    // While the game runs, output_file is kept within this many bytes (bound_log_file); 0: no
    // bound.
    std::uint64_t output_limit = 0;
};

// The exit status as the system reports it: unsigned 32-bit on Windows; on other systems the
// exit status, or minus the signal that killed the process. Nothing when none could be had.
using ExitCode = std::optional<std::int64_t>;

// A started game. It runs on its own: the launcher may end while the game goes on, and nothing
// here ever stops it.
class GameProcess {
  public:
    using ExitHandler = std::function<void(ExitCode)>;

    // Starts the program with the standard streams of this process (nothing redirected), and
    // watches it from a thread named GAME_WATCH_THREAD_NAME that never keeps the launcher
    // alive. Once the process has ended, `on_exit` runs there, exactly once, with its exit code;
    // what it throws is written to the error stream and dropped. Throws UserError with the
    // system's text when the program can't be started (then `on_exit` never runs).
    static std::shared_ptr<GameProcess> start(const GameProcessSpec& spec, ExitHandler on_exit);

    // False from the moment the watch has seen the end, before `on_exit` runs.
    bool running() const { return !_ended.load(); }
    ExitCode exit_code() const;
    long long pid() const { return _pid; }

    // Public for make_shared only; use start().
    GameProcess() = default;

  private:
    static void watch(std::shared_ptr<GameProcess> self, GameProcessSpec spec, ExitHandler on_exit,
                      std::function<void(std::optional<std::string>)> started);

    long long _pid = 0;
    std::atomic<bool> _ended{false};
    std::atomic<bool> _has_code{false};
    std::atomic<std::int64_t> _code{0};
};

}  // namespace quillmar::platform
