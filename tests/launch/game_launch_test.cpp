#include "launch/game_launch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

#include "account/launcher_state.h"
#include "core/constants.h"
#include "core/paths.h"
#include "core/uuid.h"
#include "launch/doctor/crash_evidence.h"
#include "launch/memory_policy.h"
#include "provision/client_options.h"
#include "provision/game_ticket.h"
#include "provision/pack/pack_cleanup.h"
#include "support/context_fixture.h"
#include "support/process_helpers.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The command builder's stand-in: a shell that notes what the game would see (its arguments
// after the builder's, whether the ticket is there while it runs) and exits with 7.
class ShellLibrary : public gamelib::GameLibrary {
  public:
    std::vector<std::pair<std::string, gamelib::LaunchOptions>> builds;

    std::vector<gamelib::InstalledVersion> installed_versions(const fs::path&) override { return {}; }
    bool can_install_forge(const std::string&) override { return false; }
    void install_forge(const std::string&, const fs::path&, const fs::path&,
                       const gamelib::ProgressCallbacks&) override {
        throw std::logic_error("a launch installs nothing");
    }
    std::vector<std::string> build_command(const std::string& version_id,
                                           const gamelib::LaunchOptions& options) override {
        builds.emplace_back(version_id, options);
        return {"/bin/sh", "-c",
                "for a; do printf '%s\\n' \"$a\"; done > appended.txt; "
                "if [ -f config/quillmar-local/session.json ]; then echo present > ticket-seen.txt; fi; "
                "echo to the output; echo to the errors >&2; exit 7",
                "game"};
    }
};

class GameLaunchTest : public test::ContextTest {
  protected:
    ShellLibrary library;
    const fs::path java = "/opt/jdk/bin/java";
    std::promise<platform::ExitCode> ended;
    std::atomic<int> exits{0};
    fs::path output_log;

    void use_settings(const GameSettings& settings = {}) {
        ctx = make_context([&](LauncherState& s) { s.settings = settings; });
    }
    fs::path game_dir() const { return ctx->paths.game_dir; }
    GameSettings settings() {
        return ctx->state.with([](LauncherState& s) { return s.settings; });
    }

    // The launch's part of the play, in the pipeline's order (play_worker): the ticket, whose
    // holder goes when this returns, the client options, the leftover mods, the game.
    std::shared_ptr<platform::GameProcess> launch_with(gamelib::GameLibrary& builder,
                                                       const std::optional<ServerInfo>& server,
                                                       GameEndHandler on_exit) {
        const std::shared_ptr<LaunchTicket> ticket = write_launch_ticket(*ctx);
        ensure_client_options(game_dir());
        cleanup_leftover_client_mods(game_dir());
        return launch_game(*ctx, builder, java, server, *ticket, std::move(on_exit));
    }
    std::shared_ptr<platform::GameProcess> launch(const std::optional<ServerInfo>& server) {
        return launch_with(library, server, [this](platform::ExitCode code, const fs::path& log) {
            if (++exits == 1) {
                output_log = log;
                ended.set_value(code);
            }
        });
    }

    // The arguments the game got after the builder's, once it has ended.
    Lines appended_after_exit() {
        auto future = ended.get_future();
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the game's end was never reported";
            return {};
        }
        EXPECT_EQ(future.get(), 7);
        return test::read_lines(game_dir() / "appended.txt");
    }
};

TEST_F(GameLaunchTest, GameStartsWithTheBuildersCommandAndTheServerToJoin) {
    use_settings({.ram_mb = 12288, .ram_auto = true, .width = 1600, .height = 900, .fullscreen = true});
    fs::create_directories(game_dir() / "mods");
    test::write_text(game_dir() / "mods" / "fancymenu_forge_3.1.jar", "left over");
    test::write_text(single_player_flag_path(game_dir()), "");

    auto game = launch(Json{{"host", " mc.quillmar.net "}, {"port", "25565"}});
    ASSERT_TRUE(game);
    EXPECT_EQ(appended_after_exit(),
              (Lines{"--server", "mc.quillmar.net", "--port", "25565", "--fullscreen"}));
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(game->exit_code(), 7);

    // The ticket was there while the game ran and is gone after.
    EXPECT_EQ(test::read_lines(game_dir() / "ticket-seen.txt"), Lines{"present"});
    EXPECT_FALSE(fs::exists(vexom_session_path(game_dir())));
    EXPECT_TRUE(fs::exists(vexom_public_key_path(game_dir())));
    EXPECT_TRUE(fs::exists(game_dir() / "options.txt"));
    EXPECT_FALSE(fs::exists(game_dir() / "mods" / "fancymenu_forge_3.1.jar"));
    EXPECT_FALSE(fs::exists(single_player_flag_path(game_dir())));
    // Both of the game's streams went to its run log, which the end names, after the launcher's
    // note of the command.
    EXPECT_EQ(output_log.parent_path(), game_dir() / "logs");
    Lines logged = test::read_lines(output_log);
    ASSERT_FALSE(logged.empty());
    EXPECT_TRUE(logged.front().starts_with(std::string(LAUNCH_LINE_PREFIX) + " /bin/sh -c "))
        << logged.front();
    EXPECT_TRUE(logged.front().ends_with(" game --server mc.quillmar.net --port 25565 --fullscreen"))
        << logged.front();
    logged.erase(logged.begin());
    EXPECT_EQ(logged, (Lines{"to the output", "to the errors"}));

    ASSERT_EQ(library.builds.size(), 1u);
    const auto& [version, options] = library.builds[0];
    EXPECT_EQ(version, FORGE_PROFILE_ID);
    EXPECT_EQ(options.player_name, "Steve");
    EXPECT_EQ(options.player_uuid, uuid5_dns("Steve"));
    EXPECT_EQ(options.access_token, ctx->auth_token());
    EXPECT_EQ(options.launcher_name, "Quillmar");
    EXPECT_EQ(options.launcher_version, LAUNCHER_VERSION);
    EXPECT_EQ(options.game_directory, game_dir());
    EXPECT_EQ(options.java_executable, java);
    EXPECT_TRUE(options.custom_resolution);
    EXPECT_EQ(options.resolution_width, "1600");
    EXPECT_EQ(options.resolution_height, "900");

    // With ram_auto on, the size the game got is the one the settings now hold.
    const std::int64_t heap_mb = settings().ram_mb;
    EXPECT_NE(heap_mb, 12288);
    EXPECT_EQ(options.jvm_arguments, build_jvm_arguments(heap_mb));
    EXPECT_EQ(options.jvm_arguments.front(), "-Xmx" + std::to_string(heap_mb) + "M");
}

TEST_F(GameLaunchTest, AppendedArgumentsFollowTheSettings) {
    const Json server = {{"host", "mc.quillmar.net"}, {"port", 25565}};
    struct Case {
        const char* name;
        GameSettings settings;
        std::optional<ServerInfo> server;
        Lines appended;
    };
    const Case cases[] = {
        {"auto_connect off", {.fullscreen = false, .auto_connect = false}, server, {}},
        {"auto_connect off, full screen",
         {.fullscreen = true, .auto_connect = false},
         server,
         {"--fullscreen"}},
        {"a host the game can't take", {.auto_connect = true}, Json{{"host", "mc:1"}, {"port", 25565}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use_settings(c.settings);
        library.builds.clear();
        ended = {};
        exits = 0;
        launch(c.server);
        EXPECT_EQ(appended_after_exit(), c.appended);
    }
}

TEST_F(GameLaunchTest, ManualMemoryIsLeftAsTheSettingsSay) {
    use_settings({.ram_mb = 5000, .ram_auto = false});
    launch(std::nullopt);
    appended_after_exit();
    EXPECT_EQ(settings().ram_mb, 5000);
    ASSERT_EQ(library.builds.size(), 1u);
    EXPECT_EQ(library.builds[0].second.jvm_arguments, build_jvm_arguments(resolve_launch_ram_mb(settings())));
}

// The launch only joins the server it is given: the list is the play's to ask for before.
TEST_F(GameLaunchTest, TheLaunchAsksNothingOfTheServerList) {
    use_settings();
    launch(std::nullopt);
    EXPECT_EQ(appended_after_exit(), Lines{});
    EXPECT_TRUE(server.faults().seen("/api/servers").empty());
}

TEST_F(GameLaunchTest, RefusedTicketStartsNothing) {
    use_settings({.ram_mb = 12288, .ram_auto = true});
    server.sessions().revoke_all();
    try {
        launch(Json{{"host", "mc.quillmar.net"}, {"port", 25565}});
        ADD_FAILURE() << "the game started";
    } catch (const UserError& error) {
        EXPECT_STREQ(error.what(), "Сессия истекла. Войди снова в лаунчер.");
    }
    EXPECT_TRUE(library.builds.empty());
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(fs::exists(game_dir() / "options.txt"));
    EXPECT_FALSE(fs::exists(game_dir() / "appended.txt"));
    EXPECT_EQ(settings().ram_mb, 12288);
}

// A launch that fails after its ticket was written and before the game runs takes the ticket
// away again: no game will ever end to remove it.
TEST_F(GameLaunchTest, FailureBeforeTheGameRunsLeavesNoTicket) {
    // Notes whether the ticket stood while the command was built, then gives `command`.
    struct FailingLibrary : ShellLibrary {
        std::function<std::vector<std::string>()> command;
        bool ticket_seen = false;
        fs::path session;
        std::vector<std::string> build_command(const std::string&, const gamelib::LaunchOptions&) override {
            ticket_seen = fs::exists(session);
            return command();
        }
    };
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<std::vector<std::string>()> command;
        bool builds = true;  // gets as far as the command, with the ticket written
    };
    const auto shell = [] { return std::vector<std::string>{"/bin/sh", "-c", "exit 0"}; };
    const Case cases[] = {
        {"options.txt can't be read", [this] { fs::create_directories(game_dir() / "options.txt"); }, shell,
         false},
        {"the command can't be built", [] {},
         []() -> std::vector<std::string> { throw std::runtime_error("no version file"); }},
        {"an empty command", [] {}, [] { return std::vector<std::string>{}; }},
        {"a program that can't start", [] {},
         [this] { return std::vector<std::string>{path_utf8(game_dir() / "no-java")}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        use_settings();
        fs::remove_all(game_dir());
        fs::create_directories(game_dir());
        c.prepare();
        FailingLibrary failing;
        failing.session = vexom_session_path(game_dir());
        failing.command = c.command;
        EXPECT_ANY_THROW(launch_with(failing, std::nullopt,
                                     [this](platform::ExitCode, const std::filesystem::path&) { ++exits; }));
        EXPECT_FALSE(fs::exists(vexom_session_path(game_dir())));
        EXPECT_TRUE(fs::exists(vexom_public_key_path(game_dir())));
        EXPECT_EQ(failing.ticket_seen, c.builds);
        EXPECT_EQ(exits, 0);
    }
}

}  // namespace
}  // namespace quillmar
