#include "launch/game_launch.h"

#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "account/launcher_state.h"
#include "core/constants.h"
#include "core/uuid.h"
#include "launch/game_command.h"
#include "launch/game_output_log.h"
#include "launch/gpu_mode.h"
#include "launch/memory_policy.h"
#include "provision/game_ticket.h"

namespace quillmar {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr bool ON_WINDOWS = true;
#else
constexpr bool ON_WINDOWS = false;
#endif

// Works out the heap size of this launch; with ram_auto on it becomes the in-memory ram_mb,
// which reaches the state file with its next save.
std::int64_t launch_heap_mb(Context& ctx, const GameSettings& settings) {
    const std::int64_t heap_mb = resolve_launch_ram_mb(settings);
    if (settings.ram_auto)
        ctx.state.with([&](LauncherState& s) { s.settings.ram_mb = heap_mb; });
    return heap_mb;
}

// What the command builder is told about this start.
gamelib::LaunchOptions launch_options(Context& ctx, const fs::path& java, const std::string& username,
                                      const GameSettings& settings, std::int64_t heap_mb) {
    gamelib::LaunchOptions options;
    options.player_name = username;
    options.player_uuid = uuid5_dns(options.player_name);
    options.access_token = ctx.auth_token();
    options.launcher_name = LAUNCHER_NAME;
    options.launcher_version = LAUNCHER_VERSION;
    options.game_directory = ctx.paths.game_dir;
    options.java_executable = java;
    options.jvm_arguments = build_jvm_arguments(heap_mb);
    options.custom_resolution = true;
    options.resolution_width = std::to_string(settings.width);
    options.resolution_height = std::to_string(settings.height);
    return options;
}

// The game's process: `command` in the game folder, its flags, its GPU choice and a new run log.
platform::GameProcessSpec game_process_spec(const std::vector<std::string>& command, const fs::path& java,
                                            const fs::path& game_dir, const GameSettings& settings) {
    platform::GameProcessSpec spec;
    spec.program = u8path(command.front());
    spec.arguments.assign(command.begin() + 1, command.end());
    spec.working_dir = game_dir;
    spec.creation_flags = game_creation_flags(java, ON_WINDOWS);
    const platform::GpuPreference gpu = gpu_preference_of(settings.gpu_preference);
    if constexpr (ON_WINDOWS) {
        // The system reads its choice as the program starts; a refusal only costs the choice.
        if (!platform::apply_gpu_preference(spec.program, gpu))
            std::cerr << "quillmar: the GPU preference could not be written" << std::endl;
    } else {
        spec.environment = gpu_offload_environment(gpu);
    }
    spec.output_file = new_game_output_log(game_dir);
    spec.output_limit = GAME_OUTPUT_LOG_LIMIT;
    return spec;
}

}  // namespace

fs::path single_player_flag_path(const fs::path& game_dir) {
    return game_dir / "config" / "quillmar-local" / "open_singleplayer.flag";
}

std::shared_ptr<platform::GameProcess> launch_game(Context& ctx, gamelib::GameLibrary& library,
                                                   const fs::path& java,
                                                   const std::optional<ServerInfo>& server,
                                                   LaunchTicket& ticket, GameEndHandler on_exit) {
    const fs::path game_dir = ctx.paths.game_dir;
    GameSettings settings;
    std::string username;
    ctx.state.with([&](LauncherState& s) {
        settings = s.settings;
        username = s.username;
    });
    const std::int64_t heap_mb = launch_heap_mb(ctx, settings);

    std::error_code ignored;
    fs::remove(single_player_flag_path(game_dir), ignored);

    std::vector<std::string> command = library.build_command(
        std::string(FORGE_PROFILE_ID), launch_options(ctx, java, username, settings, heap_mb));
    if (command.empty())
        throw std::runtime_error("the game library built an empty command line");

    if (settings.auto_connect && server) {
        for (auto& argument : auto_connect_arguments(*server))
            command.push_back(std::move(argument));
    }
    if (settings.fullscreen)
        command.emplace_back("--fullscreen");

    const platform::GameProcessSpec spec = game_process_spec(command, java, game_dir, settings);
    note_launch_command(spec.output_file, command);
    // The ticket lives only as long as the game: the watch removes it before reporting the end.
    auto watch = [game_dir, ticket = ticket.ticket(), output = spec.output_file,
                  on_exit = std::move(on_exit)](platform::ExitCode code) {
        remove_vexom_session(game_dir, ticket);
        if (on_exit)
            on_exit(code, output);
    };
    auto game = platform::GameProcess::start(spec, std::move(watch));
    ticket.hand_to_game();
    return game;
}

}  // namespace quillmar
