#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "account/token_protection.h"
#include "core/json_rules.h"
#include "core/paths.h"
#include "settings/settings_schema.h"

namespace quillmar {

// The update notice's record, normalised on every load; nothing else reads or writes it.
struct SoftUpdate {
    std::string dismissed_version;  // "" after every load
    bool apply_on_exit = false;
    std::string pending_version;

    Json as_read = Json::object();  // as the file held it
};

// Everything the launcher remembers between runs. Members the file lacks until a sign-in sets
// them, even to false, 0 or "", are optional; the texts read as "" when absent. A stored value
// of another JSON type reads as absent.
//
// `as_read` is the record as the file held it, so that a write keeps what the launcher doesn't
// change: the members' order, members it doesn't know, and the form of every value whose
// meaning is unchanged (a "fullscreen" of "yes" stays "yes" while it reads as on). Members set
// since the file was read follow those it held, in the order they were first set.
struct LauncherState {
    std::string device_id;
    std::string auth_token;  // in memory only: the file keeps it protected, as its last member
    std::string username;
    std::optional<bool> has_avatar;
    std::optional<std::int64_t> avatar_rev;
    std::optional<std::string> avatar_url;  // absolute, or a path under the API's base
    // A server's id as the list gave it (a number or a string; compared as JSON), or null.
    std::optional<Json> selected_server_id;
    GameSettings settings;
    SoftUpdate soft_update;

    Json as_read = Json::object();
};

// Reads, repairs and migrates the state file; never fails on a missing or unreadable file. The
// returned record holds the plain token when one was stored. Nothing is written: the caller
// saves the repaired record when it suits it.
LauncherState read_state(const AppPaths& paths, const TokenCrypter& crypter);

// read_state, then the repaired record saved (a failed save leaves it in memory only).
LauncherState load_state(const AppPaths& paths, const TokenCrypter& crypter);

// The on-disk form: the protected token last as "auth_token_enc", never the plain one. A
// crypter with a vault stores the token there, or empties it when the record has none.
Json serialize_state(const LauncherState& state, const TokenCrypter& crypter);

// Writes the file atomically; throws std::filesystem::filesystem_error when it can't, and the
// previous file then stays as it was.
void save_state(const LauncherState& state, const AppPaths& paths, const TokenCrypter& crypter);

// Gives the members set since the last call their places after those already held, so the file
// lists members in the order they were first set. The store calls it after every change.
void place_new_members(LauncherState& state);

}  // namespace quillmar
