#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "core/user_error.h"
#include "launch/play_setup.h"
#include "platform/game_process.h"
#include "provision/game_folder_lock.h"
#include "support/context_fixture.h"
#include "support/recording_sink.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool held_elsewhere(const fs::path& lock) {
    return !platform::FileLock::try_acquire(lock).has_value();
}

bool wait_until(const std::function<bool()>& condition) {
    for (int i = 0; i < 400 && !condition(); ++i)
        std::this_thread::sleep_for(25ms);
    return condition();
}

class PlayClaimTest : public test::ContextTest {};

// Another launcher process, here played by a shell holding the lock, is preparing or starting a game in the
// same folder: a play is refused before it touches Java, and goes ahead once the other lets go.
TEST_F(PlayClaimTest, AnotherProcessHoldingTheGameFolderRefusesThePlay) {
    const fs::path game_dir = ctx->paths.game_dir;
    fs::create_directories(game_dir);
    const fs::path lock = game_dir / GAME_FOLDER_LOCK_NAME;
    // The holder becomes `sleep` itself, so that ending it lets go of the lock and leaves no child.
    auto other = platform::GameProcess::start(
        {.program = "/bin/sh", .arguments = {"-c", "exec 9>\"$0\"; flock 9; exec sleep 30", lock.string()}},
        {});
    ASSERT_TRUE(wait_until([&] { return held_elsewhere(lock); }));

    test::RecordingSink sink;
    const PlaySteps steps = play_steps(std::shared_ptr<Context>(std::move(ctx)), {}, sink, {}, std::nullopt);
    try {
        steps.claim_game_folder();
        ADD_FAILURE() << "the play went ahead";
    } catch (const UserError& refusal) {
        EXPECT_STREQ(refusal.what(), GAME_FOLDER_BUSY);
    }

    ::kill(static_cast<pid_t>(other->pid()), SIGTERM);
    ASSERT_TRUE(wait_until([&] { return !held_elsewhere(lock); }));
    EXPECT_NE(steps.claim_game_folder(), nullptr);
}

}  // namespace
}  // namespace quillmar
