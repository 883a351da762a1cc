#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "account/launcher_state.h"
#include "account/state_store.h"
#include "support/fake_crypter.h"
#include "support/fake_vault.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

using test::FakeVault;
using test::TempDir;

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class VaultState : public testing::Test {
  protected:
    TempDir dir;
    AppPaths paths = AppPaths::under(dir / "Quillmar");
    std::shared_ptr<FakeVault> vault = std::make_shared<FakeVault>();

    // One run of the launcher: its own crypter over the same secret service.
    std::unique_ptr<StateStore> start() {
        TokenCrypter crypter(vault);
        return std::make_unique<StateStore>(load_state(paths, crypter), paths, crypter);
    }
    std::string file_bytes() { return test::read_text(paths.state_path); }
    Json file_json() { return Json::parse(file_bytes()); }
};

TEST_F(VaultState, TheFileKeepsAMarkerAndARestartFindsTheToken) {
    auto run = start();
    const std::string device = run->snapshot().device_id;
    run->update([](LauncherState& s) { s.set_auth_token("tok-\xd1\x82"); });

    EXPECT_EQ(file_json()["auth_token_enc"], "secret-service:");
    EXPECT_EQ(file_bytes().find("tok-"), std::string::npos);
    EXPECT_EQ(vault->tokens, (std::map<std::string, std::string>{{device, "tok-\xd1\x82"}}));

    auto restarted = start();
    EXPECT_EQ(restarted->snapshot().auth_token(), "tok-\xd1\x82");
    EXPECT_EQ(file_json()["auth_token_enc"], "secret-service:");
}

TEST_F(VaultState, SavesAskTheVaultOnlyWhenTheTokenChanges) {
    auto run = start();
    EXPECT_EQ(vault->calls, 0) << "a device id made at this start has nothing in the vault";
    const std::string device = run->snapshot().device_id;
    struct Step {
        const char* name;
        std::function<void(LauncherState&)> change;
        int calls;  // since the start
        const char* kept;
    };
    const Step steps[] = {
        {"sign-in", [](LauncherState& s) { s.set_auth_token("a"); }, 1, "a"},
        {"settings save", [](LauncherState& s) { s.settings.fullscreen = true; }, 1, "a"},
        {"same token again", [](LauncherState& s) { s.set_auth_token("a"); }, 1, "a"},
        {"new token", [](LauncherState& s) { s.set_auth_token("b"); }, 2, "b"},
        {"logout", [](LauncherState& s) { s.set_auth_token({}); }, 3, nullptr},
        {"save after logout", [](LauncherState& s) { s.username = "x"; }, 3, nullptr},
        {"emptied token", [](LauncherState& s) { s.set_auth_token(""); }, 3, nullptr},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(run->update(step.change)) << step.name;
        EXPECT_EQ(vault->calls, step.calls) << step.name;
        if (step.kept) {
            EXPECT_EQ(vault->tokens[device], step.kept) << step.name;
            EXPECT_EQ(file_json()["auth_token_enc"], "secret-service:") << step.name;
        } else {
            EXPECT_FALSE(vault->tokens.contains(device)) << step.name;
            EXPECT_FALSE(file_json().contains("auth_token_enc")) << step.name;
        }
    }
}

// Only a device id the vault may know costs a call before the first window; a stale token under
// a known id is still let go of.
TEST_F(VaultState, AStartAsksTheVaultOnlyUnderADeviceIdItMayKnow) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        std::map<std::string, std::string> vault_holds;
        int calls;
        std::string token;
        std::map<std::string, std::string> vault_keeps;
    };
    const Case cases[] = {
        {"no file", std::nullopt, {{"d1", "abc"}}, 0, "", {{"d1", "abc"}}},
        {"an unreadable file", "{not json", {{"d1", "abc"}}, 0, "", {{"d1", "abc"}}},
        {"a marker without a device id",
         R"({"auth_token_enc":"secret-service:"})",
         {{"", "abc"}},
         0,
         "",
         {{"", "abc"}}},
        {"a device id without a token", R"({"device_id":"d1"})", {{"d1", "stale"}}, 1, "", {}},
        {"a device id with the marker",
         R"({"device_id":"d1","auth_token_enc":"secret-service:"})",
         {{"d1", "abc"}},
         1,
         "abc",
         {{"d1", "abc"}}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(paths.app_dir);
        if (c.file)
            test::write_text(paths.state_path, *c.file);
        vault = std::make_shared<FakeVault>();
        vault->tokens = c.vault_holds;
        auto run = start();
        EXPECT_EQ(vault->calls, c.calls) << c.name;
        EXPECT_EQ(run->snapshot().auth_token(), c.token) << c.name;
        EXPECT_EQ(vault->tokens, c.vault_keeps) << c.name;
        EXPECT_EQ(file_json().contains("auth_token_enc"), !c.token.empty()) << c.name;
    }
}

// Until a worker opens it, the token read at start-up is only the file's marker: a save then
// must neither ask the vault nor tell it to let go of the token.
TEST_F(VaultState, ASaveBeforeTheOpenLeavesTheVaultAlone) {
    test::write_text(paths.state_path,
                     R"({"device_id":"d1","username":"Steve","auth_token_enc":"secret-service:"})");
    vault->tokens = {{"d1", "abc"}};
    TokenCrypter crypter(vault);
    StateStore store(read_state_sealed(paths, crypter), paths, crypter);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(vault->calls, 0);
    EXPECT_EQ(vault->tokens, (std::map<std::string, std::string>{{"d1", "abc"}}));
    EXPECT_EQ(file_json()["auth_token_enc"], "secret-service:");

    store.open_sealed_token();
    EXPECT_EQ(store.snapshot().auth_token(), "abc");
    ASSERT_TRUE(store.save());
    EXPECT_EQ(vault->calls, 1) << "the lookup alone: the vault is known to hold the token";

    // A sign-out before the open wins over it, and lets go of the token.
    StateStore signed_out(read_state_sealed(paths, crypter), paths, crypter);
    ASSERT_TRUE(signed_out.update([](LauncherState& s) { s.set_auth_token({}); }));
    signed_out.open_sealed_token();
    EXPECT_EQ(signed_out.snapshot().auth_token(), "");
    EXPECT_TRUE(vault->tokens.empty());
    EXPECT_FALSE(file_json().contains("auth_token_enc"));
}

TEST_F(VaultState, AVaultThatDoesNotAnswerLeavesTheTokenOutAndIsReportedOnce) {
    vault->answering = false;
    testing::internal::CaptureStderr();
    auto run = start();
    run->update([](LauncherState& s) { s.set_auth_token("secret"); });
    run->update([](LauncherState& s) { s.set_auth_token("other"); });
    run->save();
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(count_of(log, "secret service is unavailable (nobody home)"), 1u) << log;
    EXPECT_EQ(count_of(log, "\n"), 1u) << log;
    EXPECT_EQ(vault->calls, 1) << "the run goes on without the vault after its first silence";
    EXPECT_FALSE(file_json().contains("auth_token_enc"));
    EXPECT_EQ(file_bytes().find("other"), std::string::npos);
    EXPECT_EQ(run->snapshot().auth_token(), "other") << "the record in memory keeps the sign-in";
}

TEST_F(VaultState, StoredTextsAVaultCrypterReads) {
    struct Case {
        const char* name;
        std::string stored;
        std::string device;
        std::map<std::string, std::string> vault_holds;
        std::string token;
        int calls;
    };
    const Case cases[] = {
        {"marker", "secret-service:", "d1", {{"d1", "abc"}}, "abc", 1},
        {"marker with text after it", "secret-service:xyz", "d1", {{"d1", "abc"}}, "abc", 1},
        {"another device's token", "secret-service:", "d2", {{"d1", "abc"}}, "", 1},
        {"bytes that aren't UTF-8", "secret-service:", "d1", {{"d1", "a\xff"}}, "", 1},
        {"no device id", "secret-service:", "", {{"", "abc"}}, "", 0},
        {"a Windows blob", "dpapi:QUJD", "d1", {{"d1", "abc"}}, "", 0},
        {"plain token", "plain", "d1", {{"d1", "abc"}}, "plain", 0},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_shared<FakeVault>();
        fresh->tokens = c.vault_holds;
        EXPECT_EQ(unprotect_token(c.stored, TokenCrypter(fresh), c.device), c.token) << c.name;
        EXPECT_EQ(fresh->calls, c.calls) << c.name;
    }
    // The Windows rule stays: a text that isn't "dpapi:" is a plain token there.
    EXPECT_EQ(unprotect_token("secret-service:", test::fake_crypter(), "d1"), "secret-service:");
}

// A secret service that takes its time must not hold up the UI thread's reads of the record
// while a worker saves it; and the slow save still lands.
TEST_F(VaultState, ReadsDoNotWaitForASaveUnderWay) {
    struct SlowVault : FakeVault {
        std::promise<void> entered;
        std::shared_future<void> release;
        platform::SecretReply store(const std::string& device_id, const std::string& token) override {
            entered.set_value();
            release.wait();
            return FakeVault::store(device_id, token);
        }
    };
    auto slow = std::make_shared<SlowVault>();
    std::promise<void> go;
    slow->release = go.get_future().share();
    TokenCrypter crypter(slow);
    StateStore store(load_state(paths, crypter), paths, crypter);

    std::thread saver([&] { store.update([](LauncherState& s) { s.set_auth_token("tok"); }); });
    slow->entered.get_future().wait();
    auto read = std::async(std::launch::async, [&] {
        return store.with([](LauncherState& s) {
            s.username = "after";
            return s.auth_token();
        });
    });
    // Generous: a read that waits for the save waits until the release below.
    const bool answered = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    go.set_value();
    saver.join();
    EXPECT_TRUE(answered) << "the read waited for the secret service";
    EXPECT_EQ(read.get(), "tok");
    EXPECT_TRUE(store.save());
    EXPECT_EQ(file_json()["username"], "after");
    EXPECT_EQ(slow->tokens.begin()->second, "tok");
}

}  // namespace
}  // namespace quillmar
