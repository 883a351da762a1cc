#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "account/launcher_state.h"
#include "core/paths.h"
#include "gamelib/library.h"
#include "launch/exit_report.h"
#include "launch/game_launch.h"
#include "launch/gpu_mode.h"
#include "provision/client_options.h"
#include "provision/game_ticket.h"
#include "provision/pack/pack_cleanup.h"
#include "session/server_list.h"
#include "support/context_fixture.h"
#include "support/process_helpers.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The whole launch against the stand-in: Forge installed by the real library, the ticket from
// the community API, the fake game started with the machine's Java, its end reported.
class GameLaunchE2E : public test::ContextTest {
  protected:
    gamelib::Library library{*http, server.game_endpoints()};
    const fs::path java = QUILLMAR_JAVA;

    // The launch's part of a play, as the pipeline runs it: the server settled first, then the
    // ticket, the client options, the leftover mods and the game.
    std::shared_ptr<platform::GameProcess> launch(std::promise<platform::ExitCode>& ended) {
        const std::optional<ServerInfo> joined = server_to_join(*ctx);
        const std::shared_ptr<LaunchTicket> ticket = write_launch_ticket(*ctx);
        ensure_client_options(ctx->paths.game_dir);
        cleanup_leftover_client_mods(ctx->paths.game_dir);
        return launch_game(*ctx, library, java, joined, *ticket,
                           [&ended](platform::ExitCode code, const fs::path&) { ended.set_value(code); });
    }
};

TEST_F(GameLaunchE2E, FakeGameJoinsTheFirstServerAndItsCrashIsReported) {
    ctx = make_context([](LauncherState& s) { s.settings.fullscreen = true; });
    const fs::path game = ctx->paths.game_dir;
    library.install_forge(server.game().forge_install_id, game, java, {});
    test::write_text(game / "fake-game" / "exit_code", "3");

    std::promise<platform::ExitCode> ended;
    auto process = launch(ended);
    ASSERT_TRUE(process);
    auto future = ended.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(120)), std::future_status::ready)
        << "the game never ended";
    EXPECT_EQ(future.get(), 3);

    const Lines command = test::read_lines(game / "fake-game" / "command.txt");
    ASSERT_GE(command.size(), 5u);
    EXPECT_EQ(Lines(command.end() - 5, command.end()),
              (Lines{"--server", "127.0.0.1", "--port", "25565", "--fullscreen"}));
    EXPECT_FALSE(fs::exists(vexom_session_path(game)));

    const GameExitReport report = game_exit_report(game, 3);
    EXPECT_EQ(report.status,
              "Minecraft завершился (код 3). Game crashed: the fake game was told to exit with 3");
    EXPECT_EQ(report.tone, Tone::err);
    EXPECT_EQ(report.toast, report.status);
}

// Linux has no system setting for the card: the discrete mode reaches the game as the offload
// drivers' variables, and the other modes leave the environment as it was.
TEST_F(GameLaunchE2E, TheDiscreteGpuModeStartsTheGameWithTheOffloadVariables) {
    ctx = make_context();
    const fs::path game = ctx->paths.game_dir;
    library.install_forge(server.game().forge_install_id, game, java, {});
    const std::pair<std::string_view, bool> modes[] = {{GPU_MODES[2], true}, {GPU_MODES[1], false}};
    for (const auto& [mode, offloaded] : modes) {
        const std::string setting(mode);  // a structured binding can't be captured (clang)
        ctx->state.update([&setting](LauncherState& s) { s.settings.gpu_preference = setting; });
        std::promise<platform::ExitCode> ended;
        auto process = launch(ended);
        auto future = ended.get_future();
        ASSERT_EQ(future.wait_for(std::chrono::seconds(120)), std::future_status::ready) << mode;
        const Lines environment = test::read_lines(game / "fake-game" / "environment.txt");
        auto has = [&](const std::string& line) {
            return std::find(environment.begin(), environment.end(), line) != environment.end();
        };
        // The driver of this machine decides which offload: NVIDIA's own, or Mesa's.
        const bool nvidia = nvidia_driver_loaded();
        EXPECT_EQ(has("DRI_PRIME=1"), offloaded && !nvidia) << mode;
        EXPECT_EQ(has("__NV_PRIME_RENDER_OFFLOAD=1"), offloaded && nvidia) << mode;
        EXPECT_EQ(has("__GLX_VENDOR_LIBRARY_NAME=nvidia"), offloaded && nvidia) << mode;
        EXPECT_FALSE(environment.empty()) << "the game's own environment is kept";
    }
}

}  // namespace
}  // namespace quillmar
