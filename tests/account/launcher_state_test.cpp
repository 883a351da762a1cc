#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <regex>
#include <thread>

#include "account/launcher_state.h"
#include "account/state_store.h"
#include "core/json_file.h"
#include "core/json_input.h"
#include "support/fake_crypter.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

using test::TempDir;

// The settings of a new player as the file holds them.
const Json DEFAULT_FILE_SETTINGS = {
    {"ram_mb", 6144},      {"ram_auto", true},     {"width", 1280},
    {"height", 720},       {"fullscreen", false},  {"auto_connect", true},
    {"auto_update", true}, {"hide_on_play", true}, {"gpu_preference", GPU_MODES[0]},
};
const Json FRESH_SOFT_UPDATE = {{"dismissed_version", ""}, {"apply_on_exit", false}, {"pending_version", ""}};

// Same members and values, in any order.
bool same_members(const Json& a, const Json& b) {
    return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump());
}

// The typed settings in the file's terms, to compare with the members a case expects.
Json typed_settings(const GameSettings& s) {
    return {{"ram_mb", s.ram_mb},
            {"ram_auto", s.ram_auto},
            {"width", s.width},
            {"height", s.height},
            {"fullscreen", s.fullscreen},
            {"auto_connect", s.auto_connect},
            {"auto_update", s.auto_update},
            {"hide_on_play", s.hide_on_play},
            {"gpu_preference", s.gpu_preference}};
}

class StateFile : public testing::Test {
  protected:
    TempDir dir;
    AppPaths paths = AppPaths::under(dir / "Quillmar");
    TokenCrypter crypter = test::fake_crypter();

    void write_file(const std::string& bytes) { test::write_text(paths.state_path, bytes); }
    void write_file(const Json& value) { write_file(value.dump()); }
    std::string file_bytes() { return test::read_text(paths.state_path); }
    Json file_json() { return Json::parse(file_bytes()); }
    LauncherState load() { return load_state(paths, crypter); }
};

TEST_F(StateFile, FirstStartWritesDeviceIdDefaultsAndSoftUpdateExactly) {
    LauncherState state = load();
    std::string bytes = file_bytes();
    std::smatch match;
    ASSERT_TRUE(std::regex_search(bytes, match, std::regex("\"device_id\": \"([0-9a-f-]{36})\"")));
    EXPECT_EQ(state.device_id, match[1].str());
    EXPECT_EQ(
        bytes,
        "{\n"
        "  \"device_id\": \"" +
            match[1].str() +
            "\",\n"
            "  \"settings\": {\n"
            "    \"ram_mb\": 6144,\n"
            "    \"ram_auto\": true,\n"
            "    \"width\": 1280,\n"
            "    \"height\": 720,\n"
            "    \"fullscreen\": false,\n"
            "    \"auto_connect\": true,\n"
            "    \"auto_update\": true,\n"
            "    \"hide_on_play\": true,\n"
            "    \"gpu_preference\": \"\\u0418\\u0441\\u043f\\u043e\\u043b\\u044c\\u0437\\u043e\\u0432\\u0430"
            "\\u0442\\u044c \\u0441\\u0438\\u0441\\u0442\\u0435\\u043c\\u043d\\u044b\\u0435 \\u043d\\u0430"
            "\\u0441\\u0442\\u0440\\u043e\\u0439\\u043a\\u0438\"\n"
            "  },\n"
            "  \"soft_update\": {\n"
            "    \"dismissed_version\": \"\",\n"
            "    \"apply_on_exit\": false,\n"
            "    \"pending_version\": \"\"\n"
            "  }\n"
            "}");
    // A second start keeps the device id.
    EXPECT_EQ(load().device_id, state.device_id);
}

TEST_F(StateFile, SettingsAreMigratedClampedAndRepaired) {
    struct Case {
        Json settings;
        Json expected;  // members the loaded settings must hold
    };
    const Case cases[] = {
        {{{"ram_gb", 8}}, {{"ram_mb", 8192}, {"ram_gb", 8}}},
        {{{"ram_gb", 2}}, {{"ram_mb", 4096}, {"ram_gb", 2}}},
        {{{"ram_gb", "lots"}}, {{"ram_mb", 6144}}},
        {{{"ram_gb", 8}, {"ram_mb", 5000}}, {{"ram_mb", 5000}}},
        {{{"resolution", "1920 x 1080"}}, {{"width", 1920}, {"height", 1080}, {"resolution", "1920 x 1080"}}},
        {{{"resolution", "1920x1080"}}, {{"width", 1280}, {"height", 720}}},
        {{{"resolution", "1920 x 1080 x 2"}}, {{"width", 1280}, {"height", 720}}},
        {{{"resolution", "1920 x 1080"}, {"width", 1000}}, {{"width", 1000}, {"height", 720}}},
        {{{"resolution", "100 x 9999"}}, {{"width", 800}, {"height", 4320}}},
        {{{"ram_mb", 20000}}, {{"ram_mb", 12288}}},
        {{{"ram_mb", "abc"}}, {{"ram_mb", 6144}}},
        {{{"ram_mb", 7000.7}}, {{"ram_mb", 7000}}},
        {{{"ram_mb", Json::object()}}, {{"ram_mb", 6144}}},
        {{{"width", 100}, {"height", 9999}}, {{"width", 800}, {"height", 4320}}},
        {{{"width", "1600"}, {"height", nullptr}}, {{"width", 1600}, {"height", 720}}},
        {{{"ram_auto", "false"}}, {{"ram_auto", true}}},
        {{{"ram_auto", 0}}, {{"ram_auto", false}}},
        {{{"ram_auto", Json::array()}}, {{"ram_auto", false}}},
        {{{"fullscreen", "yes"}, {"hide_on_play", 0}}, {{"fullscreen", "yes"}, {"hide_on_play", 0}}},
        {{{"gpu_preference", "использовать системные настройки"}}, {{"gpu_preference", GPU_MODES[0]}}},
        {{{"gpu_preference", GPU_MODES[2]}}, {{"gpu_preference", GPU_MODES[2]}}},
        {{{"gpu_preference", 5}}, {{"gpu_preference", GPU_MODES[0]}}},
    };
    for (const auto& c : cases) {
        write_file(Json{{"device_id", "d"}, {"settings", c.settings}});
        LauncherState state = load();
        const Json on_disk = file_json()["settings"];
        const Json typed = typed_settings(state.settings);
        for (const auto& [key, value] : c.expected.items()) {
            EXPECT_EQ(on_disk[key], value) << c.settings.dump() << " key " << key;
            if (!typed.contains(key))
                continue;
            // A flag that the file holds in another type reads as its truth value.
            const Json reading = typed[key].is_boolean() ? Json(truth_value(value)) : value;
            EXPECT_EQ(typed[key], reading) << c.settings.dump() << " key " << key;
        }
        for (const auto& [key, value] : DEFAULT_FILE_SETTINGS.items())
            EXPECT_TRUE(on_disk.contains(key)) << c.settings.dump() << " lacks " << key;
        EXPECT_EQ(on_disk, serialize_state(state, crypter)["settings"]) << "repaired form not on disk";
    }
}

TEST_F(StateFile, UnreadableOrMistypedFilesLoadAsRepairedRecords) {
    const std::string cases[] = {
        "not json at all",
        "[1, 2, 3]",
        "\"just a string\"",
        "{\"username\": \"\xC3\x28\"}",
        R"({"settings": "oops", "soft_update": [1], "auth_token_enc": 17, "selected_server_id": {"x": []}})",
        R"({"settings": {"ram_mb": null, "width": [], "height": true, "gpu_preference": null}, "soft_update": 3})",
    };
    for (const auto& bytes : cases) {
        write_file(bytes);
        LauncherState state = load();
        EXPECT_TRUE(same_settings(state.settings, GameSettings{})) << bytes;
        EXPECT_EQ(state.soft_update.dismissed_version, "") << bytes;
        EXPECT_FALSE(state.soft_update.apply_on_exit) << bytes;
        EXPECT_EQ(state.soft_update.pending_version, "") << bytes;
        EXPECT_EQ(state.auth_token(), "") << bytes;
        const Json on_disk = file_json();
        EXPECT_EQ(on_disk["soft_update"], FRESH_SOFT_UPDATE) << bytes;
        EXPECT_TRUE(on_disk["device_id"].is_string()) << bytes;
        EXPECT_FALSE(on_disk.contains("auth_token_enc")) << bytes;
        EXPECT_TRUE(same_members(on_disk["settings"], DEFAULT_FILE_SETTINGS)) << bytes << on_disk.dump();
    }
}

// Writing back a record nested a hundred thousand deep overflowed the stack. Nesting past the
// limit is now read like a file that isn't JSON: a fresh record takes its place.
TEST_F(StateFile, DeeplyNestedFilesLoadLikeUnreadableOnes) {
    const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    struct Case {
        const char* name;
        std::string extra;
        bool kept;
    };
    const Case cases[] = {
        {"a hundred thousand deep", nested(100000), false},
        {"one past the limit", nested(JSON_DEPTH_LIMIT), false},
        {"at the limit", nested(JSON_DEPTH_LIMIT - 1), true},
        {"brackets in text", "\"" + std::string(100000, '{') + "\"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(R"({"username": "Steve", "extra": )" + c.extra + "}");
        const LauncherState state = load();
        EXPECT_EQ(state.username, c.kept ? "Steve" : "");
        EXPECT_EQ(serialize_state(state, crypter).contains("extra"), c.kept);
        EXPECT_EQ(file_json().contains("extra"), c.kept);
        EXPECT_TRUE(same_settings(state.settings, GameSettings{}));
    }
}

TEST_F(StateFile, SoftUpdateForgetsTheDismissedVersionAndKeepsTheRest) {
    write_file(Json{{"soft_update", {{"dismissed_version", "1.9.0"}, {"apply_on_exit", true}}}});
    const SoftUpdate soft_update = load().soft_update;
    EXPECT_EQ(soft_update.dismissed_version, "");
    EXPECT_TRUE(soft_update.apply_on_exit);
    EXPECT_EQ(file_json()["soft_update"],
              (Json{{"dismissed_version", ""}, {"apply_on_exit", true}, {"pending_version", ""}}));
}

TEST_F(StateFile, UnknownMembersSurviveInPlace) {
    write_file(Json{{"device_id", "d"},
                    {"future", {{"nested", Json::array({1, "два"})}}},
                    {"settings", {{"theme", "dark"}, {"ram_mb", 5120}}},
                    {"username", "Аня"}});
    LauncherState state = load();
    save_state(state, paths, crypter);
    Json on_disk = file_json();
    EXPECT_EQ(on_disk["future"], (Json{{"nested", Json::array({1, "два"})}}));
    EXPECT_EQ(on_disk["settings"]["theme"], "dark");
    EXPECT_EQ(on_disk["settings"].begin().key(), "theme");
    std::vector<std::string> keys;
    for (const auto& [key, value] : on_disk.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"device_id", "future", "settings", "username", "soft_update"}));
}

TEST_F(StateFile, TokenPathsReadAndWriteOnlyTheProtectedForm) {
    const std::string protected_abc = protect_token("abc", crypter);
    ASSERT_EQ(protected_abc.rfind("dpapi:", 0), 0u);
    struct Case {
        const char* name;
        Json file_members;
        std::string expected_token;
    };
    const Case cases[] = {
        {"protected", {{"auth_token_enc", protected_abc}}, "abc"},
        {"enc without prefix is a plain token", {{"auth_token_enc", "abc"}}, "abc"},
        {"plain member", {{"auth_token", "abc"}}, "abc"},
        {"enc wins over plain", {{"auth_token", "old"}, {"auth_token_enc", protected_abc}}, "abc"},
        {"empty enc keeps plain", {{"auth_token", "abc"}, {"auth_token_enc", ""}}, "abc"},
        {"bad base64", {{"auth_token_enc", "dpapi:%%%"}}, ""},
        {"blob of another user", {{"auth_token_enc", "dpapi:" + std::string("QUJD")}}, ""},
    };
    for (const auto& c : cases) {
        Json file = {{"device_id", "d"}};
        file.update(c.file_members);
        write_file(file);
        LauncherState state = load();
        EXPECT_EQ(state.auth_token(), c.expected_token) << c.name;
        Json on_disk = file_json();
        EXPECT_FALSE(on_disk.contains("auth_token")) << c.name;
        if (c.expected_token.empty()) {
            EXPECT_FALSE(on_disk.contains("auth_token_enc")) << c.name;
        } else {
            EXPECT_EQ(on_disk["auth_token_enc"], protected_abc) << c.name;
            EXPECT_EQ(std::prev(on_disk.end()).key(), "auth_token_enc") << c.name << ": token not last";
        }
    }
}

TEST_F(StateFile, TokenIsLeftOutWhenEmptyOrWhenProtectionIsUnavailable) {
    LauncherState state = load();
    state.set_auth_token("");
    save_state(state, paths, crypter);
    EXPECT_FALSE(file_json().contains("auth_token_enc"));

    state.set_auth_token("secret");
    save_state(state, paths, test::unavailable_crypter());
    EXPECT_EQ(file_bytes().find("secret"), std::string::npos);
    EXPECT_FALSE(file_json().contains("auth_token_enc"));
    EXPECT_EQ(state.auth_token(), "secret") << "the record in memory is not changed by a save";
}

TEST_F(StateFile, SerializeReturnsACopyWithoutThePlainToken) {
    LauncherState state = load();
    state.set_auth_token("t");
    Json on_disk = serialize_state(state, crypter);
    EXPECT_FALSE(on_disk.contains("auth_token"));
    EXPECT_EQ(unprotect_token(on_disk["auth_token_enc"], crypter), "t");
    EXPECT_EQ(state.auth_token(), "t");
}

// A stored token waits sealed for a worker to open it: reading asks no crypter, and a save
// before the open writes back what the file held.
TEST_F(StateFile, ASealedTokenIsSavedAsReadUntilOpened) {
    const std::string sealed = protect_token("abc", crypter);
    write_file(Json{{"device_id", "d"}, {"auth_token_enc", sealed}, {"username", "Steve"}});
    int calls = 0;
    const TokenCrypter counting = [&](std::string_view bytes, platform::CryptDirection direction) {
        ++calls;
        return test::fake_seal(bytes, direction);
    };
    StateStore store(read_state_sealed(paths, counting), paths, counting);
    EXPECT_EQ(store.snapshot().auth_token(), "");
    ASSERT_TRUE(store.update([](LauncherState& s) { s.username = "Alex"; }));
    EXPECT_EQ(calls, 0);
    const Json on_disk = file_json();
    EXPECT_EQ(on_disk["auth_token_enc"], sealed);
    EXPECT_EQ(std::prev(on_disk.end()).key(), "auth_token_enc");

    store.open_sealed_token();
    store.open_sealed_token();
    EXPECT_EQ(calls, 1) << "opened once";
    EXPECT_EQ(store.snapshot().auth_token(), "abc");
    EXPECT_TRUE(store.snapshot().sealed_token().empty());
}

// The crypter may take seconds: it is asked outside the store's lock, and a sign-in or a
// sign-out made meanwhile is what stays.
TEST_F(StateFile, ATokenSetWhileTheSealedOneOpensWins) {
    struct Case {
        const char* name;
        std::optional<std::string> meanwhile;  // the token set while the crypter works
        std::string token;
        bool file_keeps_token;
    };
    const Case cases[] = {
        {"nothing meanwhile", std::nullopt, "abc", true},
        {"sign-out", "", "", false},
        {"new login", "new", "new", true},
    };
    for (const auto& c : cases) {
        write_file(Json{{"device_id", "d"}, {"auth_token_enc", protect_token("abc", crypter)}});
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        const TokenCrypter blocking = [&](std::string_view bytes, platform::CryptDirection direction) {
            if (direction == platform::CryptDirection::unprotect) {
                entered.set_value();
                released.wait();
            }
            return test::fake_seal(bytes, direction);
        };
        StateStore store(read_state_sealed(paths, blocking), paths, blocking);
        std::thread opener([&] { store.open_sealed_token(); });
        entered.get_future().wait();
        auto writer = std::async(std::launch::async, [&] {
            store.update([&](LauncherState& s) {
                if (c.meanwhile)
                    s.set_auth_token(*c.meanwhile);
            });
        });
        EXPECT_EQ(writer.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << c.name << ": the crypter ran under the store's lock";
        release.set_value();
        opener.join();
        writer.get();
        EXPECT_EQ(store.snapshot().auth_token(), c.token) << c.name;
        ASSERT_TRUE(store.save()) << c.name;
        EXPECT_EQ(file_json().contains("auth_token_enc"), c.file_keeps_token) << c.name;
        EXPECT_EQ(read_state(paths, test::fake_crypter()).auth_token(), c.token) << c.name;
    }
}

TEST_F(StateFile, ConcurrentUpdatesThroughTheStoreAreNeverLost) {
    StateStore store(load(), paths, crypter);
    store.update([](LauncherState& s) { s.avatar_rev = 0; });
    auto bump = [&] {
        for (int i = 0; i < 50; ++i)
            store.update([](LauncherState& s) { s.avatar_rev = *s.avatar_rev + 1; });
    };
    std::thread a(bump), b(bump);
    a.join();
    b.join();
    EXPECT_EQ(store.snapshot().avatar_rev, 100);
    EXPECT_EQ(file_json()["avatar_rev"], 100);
}

// The end of the process waits for a save handed to a worker, even one that hasn't begun: the
// change reaches the file and no temporary is left.
TEST_F(StateFile, TheEndWaitsForSavesExpectedOrUnderWay) {
    StateStore store(load(), paths, crypter);
    EXPECT_TRUE(store.wait_for_saves(std::chrono::milliseconds(0))) << "nothing to wait for";
    std::promise<void> go;
    std::thread worker([&store, saving = store.expect_save(), started = go.get_future().share()] {
        started.wait();
        store.update([](LauncherState& s) { s.username = "late"; });
    });
    EXPECT_FALSE(store.wait_for_saves(std::chrono::milliseconds(20))) << "the worker hasn't saved yet";
    go.set_value();
    EXPECT_TRUE(store.wait_for_saves(std::chrono::seconds(30)));
    EXPECT_EQ(file_json()["username"], "late");
    worker.join();
    for (const auto& entry : std::filesystem::directory_iterator(paths.app_dir))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(StateFile, AFailedSaveReportsFalseAndKeepsTheRecordInMemory) {
    StateStore store(load(), paths, crypter);
    // A folder where the temporary file would go makes the write fail.
    std::filesystem::remove_all(paths.app_dir);
    test::write_text(dir / "Quillmar", "a file where the folder should be");
    EXPECT_FALSE(store.update([](LauncherState& s) { s.username = "x"; }));
    EXPECT_EQ(store.snapshot().username, "x");
}

}  // namespace
}  // namespace quillmar
