#include <gtest/gtest.h>

#include "account/launcher_state.h"
#include "account/session_api.h"
#include "account/state_store.h"
#include "core/json_file.h"
#include "core/json_input.h"
#include "support/fake_crypter.h"
#include "support/temp_dir.h"

namespace quillmar {
namespace {

// State files as a load finds them and the bytes it leaves: what the launcher doesn't change
// comes back as it stood.
class StateRoundTrip : public testing::Test {
  protected:
    test::TempDir dir;
    AppPaths paths = AppPaths::under(dir / "Quillmar");
    TokenCrypter crypter = test::fake_crypter();
    const std::string token_text = protect_token("tok", crypter);

    // "@TOKEN@" stands for the protected token, "@DEVICE@" for the device id the load holds.
    std::string with_placeholders(std::string text, const LauncherState& state) {
        for (auto [mark, value] : {std::pair<std::string, std::string>{"@TOKEN@", token_text},
                                   std::pair<std::string, std::string>{"@DEVICE@", state.device_id}})
            for (size_t at; (at = text.find(mark)) != std::string::npos;)
                text.replace(at, mark.size(), value);
        return text;
    }
    LauncherState load_bytes(const std::string& bytes) {
        test::write_text(paths.state_path, with_placeholders(bytes, {}));
        return load_state(paths, crypter);
    }
    std::string file_bytes() { return test::read_text(paths.state_path); }
};

const Json NEW_SETTINGS = {
    {"ram_mb", 6144},      {"ram_auto", true},     {"width", 1280},
    {"height", 720},       {"fullscreen", false},  {"auto_connect", true},
    {"auto_update", true}, {"hide_on_play", true}, {"gpu_preference", GPU_MODES[0]},
};
const Json NEW_SOFT_UPDATE = {{"dismissed_version", ""}, {"apply_on_exit", false}, {"pending_version", ""}};

// The members of `first`, then those of `then` (replacing values of the same key in place).
Json merged(Json first, const Json& then) {
    first.update(then);
    return first;
}

std::string nested(int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// A file the launcher wrote itself, by hand: two-space indent, \u escapes, no final newline.
const char* SIGNED_IN_FILE = R"({
  "device_id": "0d6c6f7e-1111-4222-8333-944455556666",
  "settings": {
    "ram_mb": 8192,
    "ram_auto": false,
    "width": 1920,
    "height": 1080,
    "fullscreen": true,
    "auto_connect": false,
    "auto_update": true,
    "hide_on_play": false,
    "gpu_preference": "\u0418\u0441\u043f\u043e\u043b\u044c\u0437\u043e\u0432\u0430\u0442\u044c \u0434\u0438\u0441\u043a\u0440\u0435\u0442\u043d\u0443\u044e \u0432\u0438\u0434\u0435\u043e\u043a\u0430\u0440\u0442\u0443"
  },
  "soft_update": {
    "dismissed_version": "",
    "apply_on_exit": false,
    "pending_version": ""
  },
  "username": "\u0410\u043d\u044f",
  "has_avatar": true,
  "avatar_rev": 3,
  "avatar_url": "/api/public/avatar/%D0%90%D0%BD%D1%8F.png?v=3",
  "selected_server_id": 7,
  "auth_token_enc": "@TOKEN@"
})";

TEST_F(StateRoundTrip, WhatTheLauncherDoesNotChangeComesBackByteForByte) {
    const std::string big(1 << 20, 'x');
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"a signed-in player", SIGNED_IN_FILE},
        {"unknown members at the top, in the settings and in soft_update",
         dump_launcher_json(Json{
             {"zeta", {{"nested", Json::array({1, "два", nullptr})}}},
             {"device_id", "d"},
             {"settings", merged(merged({{"theme", "dark"}}, NEW_SETTINGS), {{"ui", {{"scale", 1.25}}}})},
             {"beta", Json::array()},
             {"soft_update", merged({{"channel", "beta"}}, NEW_SOFT_UPDATE)},
             {"omega", nullptr}})},
        {"members in an order of their own", dump_launcher_json(Json{{"soft_update", NEW_SOFT_UPDATE},
                                                                     {"settings", NEW_SETTINGS},
                                                                     {"selected_server_id", "7"},
                                                                     {"username", "Steve"},
                                                                     {"device_id", "d"},
                                                                     {"auth_token_enc", "@TOKEN@"}})},
        {"values kept in the form the file gave them",
         dump_launcher_json(Json{
             {"device_id", 12},
             {"settings",
              {{"ram_mb", 4096},
               {"ram_auto", true},
               {"width", 800},
               {"height", 600},
               {"fullscreen", "yes"},
               {"auto_connect", 1},
               {"auto_update", Json::array()},
               {"hide_on_play", 0},
               {"gpu_preference", GPU_MODES[1]}}},
             {"soft_update", {{"dismissed_version", ""}, {"apply_on_exit", "later"}, {"pending_version", 2}}},
             {"username", 5},
             {"has_avatar", "yes"},
             {"avatar_rev", "7"},
             {"avatar_url", nullptr},
             {"selected_server_id", {{"x", Json::array()}}}})},
        {"legacy settings beside the ones they became",
         dump_launcher_json(
             Json{{"device_id", "d"},
                  {"settings", merged({{"ram_gb", 8}, {"resolution", "1920 x 1080"}}, NEW_SETTINGS)},
                  {"soft_update", NEW_SOFT_UPDATE}})},
        {"a huge string", dump_launcher_json(Json{{"device_id", "d"},
                                                  {"settings", NEW_SETTINGS},
                                                  {"soft_update", NEW_SOFT_UPDATE},
                                                  {"username", big},
                                                  {"notes", big}})},
        {"nesting just inside the limit",
         dump_launcher_json(Json{{"device_id", "d"},
                                 {"deep", Json::parse(nested(JSON_DEPTH_LIMIT - 1))},
                                 {"settings", NEW_SETTINGS},
                                 {"soft_update", NEW_SOFT_UPDATE}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LauncherState state = load_bytes(c.bytes);
        const std::string expected = with_placeholders(c.bytes, state);
        EXPECT_EQ(file_bytes(), expected);
        load_state(paths, crypter);
        EXPECT_EQ(file_bytes(), expected) << "a second load changed the file";
    }
}

TEST_F(StateRoundTrip, TheTypedMembersReadTheFile) {
    const LauncherState state = load_bytes(SIGNED_IN_FILE);
    EXPECT_EQ(state.device_id, "0d6c6f7e-1111-4222-8333-944455556666");
    EXPECT_EQ(state.auth_token(), "tok");
    EXPECT_EQ(state.username, "Аня");
    EXPECT_EQ(state.has_avatar, true);
    EXPECT_EQ(state.avatar_rev, 3);
    EXPECT_EQ(state.avatar_url, "/api/public/avatar/%D0%90%D0%BD%D1%8F.png?v=3");
    EXPECT_EQ(state.selected_server_id, Json(7));
    const GameSettings expected{.ram_mb = 8192,
                                .ram_auto = false,
                                .width = 1920,
                                .height = 1080,
                                .fullscreen = true,
                                .auto_connect = false,
                                .auto_update = true,
                                .hide_on_play = false,
                                .gpu_preference = std::string(GPU_MODES[2])};
    EXPECT_TRUE(same_settings(state.settings, expected));

    // A member that isn't of its own type reads as absent, and one that is absent too.
    const LauncherState odd = load_bytes(R"({"device_id": 12, "username": 5, "has_avatar": "yes",
                                             "avatar_rev": "7", "avatar_url": null})");
    EXPECT_EQ(odd.device_id, "");
    EXPECT_EQ(odd.username, "");
    EXPECT_FALSE(odd.has_avatar.has_value());
    EXPECT_FALSE(odd.avatar_rev.has_value());
    EXPECT_FALSE(odd.avatar_url.has_value());
    EXPECT_FALSE(odd.selected_server_id.has_value());
}

TEST_F(StateRoundTrip, RepairsAndMigrationsKeepTheMembersPlaces) {
    struct Case {
        const char* name;
        std::string bytes;
        Json expected;
    };
    const Case cases[] = {
        {"bad and out-of-range values",
         R"({"device_id": "d", "settings": {"gpu_preference": "x", "ram_mb": "7168", "extra": 1, "width": 100,
             "height": 9999.5, "ram_auto": "false"}, "soft_update": {"dismissed_version": "1.9.0"}})",
         {{"device_id", "d"},
          {"settings",
           {{"gpu_preference", GPU_MODES[0]},
            {"ram_mb", 7168},
            {"extra", 1},
            {"width", 800},
            {"height", 4320},
            {"ram_auto", true},
            {"fullscreen", false},
            {"auto_connect", true},
            {"auto_update", true},
            {"hide_on_play", true}}},
          {"soft_update", {{"dismissed_version", ""}, {"apply_on_exit", false}, {"pending_version", ""}}}}},
        {"migrations add their members before the defaults",
         R"({"device_id": "d", "settings": {"ram_gb": 9, "resolution": "1600 x 900", "auto_update": false}})",
         {{"device_id", "d"},
          {"settings",
           {{"ram_gb", 9},
            {"resolution", "1600 x 900"},
            {"auto_update", false},
            {"ram_mb", 9216},
            {"width", 1600},
            {"height", 900},
            {"ram_auto", true},
            {"fullscreen", false},
            {"auto_connect", true},
            {"hide_on_play", true},
            {"gpu_preference", GPU_MODES[0]}}},
          {"soft_update", NEW_SOFT_UPDATE}}},
        {"a plain token leaves its place for the protected one, last",
         R"({"auth_token": "tok", "device_id": "d", "tail": true})",
         {{"device_id", "d"},
          {"tail", true},
          {"settings", NEW_SETTINGS},
          {"soft_update", NEW_SOFT_UPDATE},
          {"auth_token_enc", "@TOKEN@"}}},
        {"sub-records of the wrong type are replaced where they stood",
         R"({"settings": "oops", "soft_update": [1], "device_id": "d"})",
         {{"settings", NEW_SETTINGS}, {"soft_update", NEW_SOFT_UPDATE}, {"device_id", "d"}}},
        {"a new device id follows the members the file held",
         R"({"username": "Steve", "selected_server_id": null})",
         {{"username", "Steve"},
          {"selected_server_id", nullptr},
          {"device_id", "@DEVICE@"},
          {"settings", NEW_SETTINGS},
          {"soft_update", NEW_SOFT_UPDATE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LauncherState state = load_bytes(c.bytes);
        EXPECT_EQ(file_bytes(), with_placeholders(dump_launcher_json(c.expected), state));
    }
}

TEST_F(StateRoundTrip, AMissingOrUnreadableFileStartsAfresh) {
    const Json fresh = {
        {"device_id", "@DEVICE@"}, {"settings", NEW_SETTINGS}, {"soft_update", NEW_SOFT_UPDATE}};
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // nothing: no file
    };
    const Case cases[] = {
        {"no file", std::nullopt},
        {"an empty file", ""},
        {"not JSON", "launcher"},
        {"cut short", R"({"device_id": "d", "settings": {)"},
        {"not UTF-8", "{\"device_id\": \"d\", \"username\": \"\xC3\x28\"}"},
        {"not an object", R"(["device_id", "d"])"},
        {"nested past the limit", R"({"device_id": "d", "deep": )" + nested(JSON_DEPTH_LIMIT) + "}"},
        {"nested a hundred thousand deep", nested(100000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(paths.state_path);
        if (c.bytes)
            test::write_text(paths.state_path, *c.bytes);
        const LauncherState state = load_state(paths, crypter);
        EXPECT_NE(state.device_id, "d");
        EXPECT_EQ(state.device_id.size(), 36u);
        EXPECT_EQ(state.username, "");
        EXPECT_EQ(file_bytes(), with_placeholders(dump_launcher_json(fresh), state));
    }
}

// Members a run sets follow the file's own, in the order they were first set; a member set to a
// new value takes its old place in its proper form; a settings save replaces the settings whole
// and leaves the rest where it stood.
TEST_F(StateRoundTrip, ChangesDuringARunLandWhereTheyBelong) {
    StateStore store(load_bytes(R"({"device_id": "d", "username": 5, "x": "kept", "avatar_rev": "7",
                                    "settings": {"theme": "dark", "fullscreen": "yes"}})"),
                     paths, crypter);
    store.update([](LauncherState& s) { s.selected_server_id = Json("7"); });
    store.update([](LauncherState& s) {
        s.set_auth_token("tok");
        s.username = "Steve";
        store_avatar_meta(s, {{"has_avatar", true}, {"avatar_rev", 7}});
    });
    GameSettings saved{.width = 1600};
    store.update([&](LauncherState& s) { s.settings = saved; });
    const Json expected = {
        {"device_id", "d"},
        {"username", "Steve"},
        {"x", "kept"},
        {"avatar_rev", 7},
        {"settings", merged(NEW_SETTINGS, {{"width", 1600}})},
        {"soft_update", NEW_SOFT_UPDATE},
        {"selected_server_id", "7"},
        {"has_avatar", true},
        {"avatar_url", "/api/public/avatar/Steve.png?v=7"},
        {"auth_token_enc", "@TOKEN@"},
    };
    EXPECT_EQ(file_bytes(), with_placeholders(dump_launcher_json(expected), {}));

    // A member the run drops leaves the file, and nothing else moves.
    store.update([](LauncherState& s) {
        s.set_auth_token({});
        s.selected_server_id.reset();
    });
    Json without = expected;
    without.erase("auth_token_enc");
    without.erase("selected_server_id");
    EXPECT_EQ(file_bytes(), dump_launcher_json(without));
}

}  // namespace
}  // namespace quillmar
