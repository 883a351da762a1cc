// The system's token crypter against a real secret service (gnome-keyring on a private session
// bus) and against buses where none answers. Each case needs a process of its own, as ctest
// runs them: libsecret keeps its first session-bus connection for the life of the process.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "account/launcher_state.h"
#include "account/state_store.h"
#include "platform/secret_service.h"
#include "support/private_keyring.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

namespace fs = std::filesystem;
using test::PrivateKeyring;
using test::TempDir;

const std::string TOKEN = "sign-in-\xd1\x82\xd0\xbe\xd0\xba\xd0\xb5\xd0\xbd";

// The secret service's own view, past the launcher's crypter.
std::optional<std::string> kept_for(const std::string& device_id) {
    auto reply =
        platform::secret_lookup({"org.quillmar.Launcher", "device_id", device_id}, std::chrono::seconds(20));
    EXPECT_TRUE(reply.ok) << reply.error;
    return reply.secret;
}

void skip_unless_programs_are_there() {
    const std::string missing = test::missing_keyring_program();
    if (missing.empty())
        return;
    if (std::getenv("CI"))
        FAIL() << missing << " is missing; scripts/setup installs it";
    GTEST_SKIP() << missing << " is not installed; scripts/setup installs it";
}

class KeyringRun {
  public:
    explicit KeyringRun(const AppPaths& paths)
        : crypter(system_token_crypter()), store(load_state(paths, crypter), paths, crypter) {}
    TokenCrypter crypter;
    StateStore store;
};

TEST(SecretServiceKeyring, TheSignInSurvivesARestartAndLogoutRemovesIt) {
    skip_unless_programs_are_there();
    if (testing::Test::IsSkipped() || testing::Test::HasFailure())
        return;
    TempDir dir;
    PrivateKeyring keyring(dir / "keyring");
    std::string error;
    ASSERT_TRUE(keyring.start_bus(error)) << error;
    ASSERT_TRUE(keyring.start_keyring(error)) << error;
    const AppPaths paths = AppPaths::under(dir / "Quillmar");
    const auto file = [&] { return test::read_text(paths.state_path); };

    std::string device;
    {
        KeyringRun first(paths);
        device = first.store.snapshot().device_id;
        ASSERT_TRUE(first.store.update([](LauncherState& s) { s.set_auth_token(TOKEN); }));
        EXPECT_EQ(Json::parse(file())["auth_token_enc"], "secret-service:");
        EXPECT_EQ(file().find("sign-in"), std::string::npos) << file();
        EXPECT_EQ(kept_for(device), TOKEN);
    }
    {
        KeyringRun restarted(paths);
        EXPECT_EQ(restarted.store.snapshot().auth_token(), TOKEN);
        EXPECT_EQ(Json::parse(file())["auth_token_enc"], "secret-service:");

        // Another installation's marker finds nothing under its own device id.
        const AppPaths other = AppPaths::under(dir / "Other");
        test::write_text(other.state_path,
                         R"({"device_id": "another", "auth_token_enc": "secret-service:"})");
        KeyringRun other_run(other);
        EXPECT_EQ(other_run.store.snapshot().auth_token(), "");

        ASSERT_TRUE(restarted.store.update([](LauncherState& s) { s.set_auth_token({}); }));
        EXPECT_FALSE(Json::parse(file()).contains("auth_token_enc"));
        EXPECT_EQ(kept_for(device), std::nullopt);
    }
    KeyringRun after_logout(paths);
    EXPECT_TRUE(after_logout.store.snapshot().auth_token().empty());
}

// A unix socket that takes connections and never says a word: a bus that hangs.
class MuteSocket {
  public:
    explicit MuteSocket(const fs::path& path) : _fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        listening = _fd >= 0 && ::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::listen(_fd, 8) == 0;
    }
    ~MuteSocket() {
        if (_fd >= 0)
            ::close(_fd);
    }
    MuteSocket(const MuteSocket&) = delete;
    MuteSocket& operator=(const MuteSocket&) = delete;
    bool listening = false;

  private:
    int _fd;
};

enum class NoService { no_bus, bus_without_keyring, bus_that_never_answers };

const char* name_of(NoService kind) {
    switch (kind) {
        case NoService::no_bus:
            return "NoBus";
        case NoService::bus_without_keyring:
            return "BusWithoutKeyring";
        case NoService::bus_that_never_answers:
            return "BusThatNeverAnswers";
    }
    return "";
}

void PrintTo(NoService kind, std::ostream* out) {
    *out << name_of(kind);
}

class WithoutSecretService : public testing::TestWithParam<NoService> {};

// The run goes on as before there was a keyring: the token is not kept, the file holds none,
// every save returns, and the log says so once.
TEST_P(WithoutSecretService, TheTokenIsNotKeptAndTheLogSaysSoOnce) {
    TempDir dir;
    PrivateKeyring keyring(dir / "keyring");
    std::unique_ptr<MuteSocket> mute;
    switch (GetParam()) {
        case NoService::no_bus:
            ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus-here").string()).c_str(), 1);
            break;
        case NoService::bus_without_keyring: {
            skip_unless_programs_are_there();
            if (IsSkipped() || HasFailure())
                return;
            std::string error;
            ASSERT_TRUE(keyring.start_bus(error)) << error;
            break;
        }
        case NoService::bus_that_never_answers:
            mute = std::make_unique<MuteSocket>(dir / "mute");
            ASSERT_TRUE(mute->listening);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "mute").string()).c_str(), 1);
            break;
    }
    const AppPaths paths = AppPaths::under(dir / "Quillmar");

    testing::internal::CaptureStderr();
    {
        KeyringRun run(paths);
        EXPECT_TRUE(run.store.update([](LauncherState& s) { s.set_auth_token(TOKEN); }));
        EXPECT_TRUE(run.store.update([](LauncherState& s) { s.settings.fullscreen = true; }));
        EXPECT_TRUE(run.store.update([](LauncherState& s) { s.set_auth_token(TOKEN + "-2"); }));
        EXPECT_EQ(run.store.snapshot().auth_token(), TOKEN + "-2");
    }
    const std::string log = testing::internal::GetCapturedStderr();

    std::size_t lines = 0;
    for (auto at = log.find("secret service is unavailable"); at != std::string::npos;
         at = log.find("secret service is unavailable", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    const std::string file = test::read_text(paths.state_path);
    EXPECT_FALSE(Json::parse(file).contains("auth_token_enc")) << file;
    EXPECT_EQ(file.find("sign-in"), std::string::npos) << file;
    EXPECT_TRUE(Json::parse(file)["settings"]["fullscreen"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Buses, WithoutSecretService,
                         testing::Values(NoService::no_bus, NoService::bus_without_keyring,
                                         NoService::bus_that_never_answers),
                         [](const testing::TestParamInfo<NoService>& info) { return name_of(info.param); });

}  // namespace
}  // namespace quillmar
