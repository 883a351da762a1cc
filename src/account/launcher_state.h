#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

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
    std::string username;
    std::optional<bool> has_avatar;
    std::optional<std::int64_t> avatar_rev;
    std::optional<std::string> avatar_url;  // absolute, or a path under the API's base
    // A server's id as the list gave it (a number or a string; compared as JSON), or null.
    std::optional<Json> selected_server_id;
    GameSettings settings;
    SoftUpdate soft_update;

    Json as_read = Json::object();

    // In memory only: the file keeps it protected, as its last member. "" while still sealed.
    const std::string& auth_token() const { return _auth_token; }
    // The one way to write the token. It ends a sealed token too, so that what is set, a
    // sign-out included, is what the next save keeps.
    void set_auth_token(std::string token) {
        _auth_token = std::move(token);
        _sealed_token.clear();
    }
    // The protected text as the file held it, until open_sealed_token: opening it may take the
    // secret service seconds, and until then a save writes it back as it was.
    const std::string& sealed_token() const { return _sealed_token; }

  private:
    friend LauncherState read_state_sealed(const AppPaths&, const TokenCrypter&);

    std::string _auth_token;
    std::string _sealed_token;
};

// Reads, repairs and migrates the state file; never fails on a missing or unreadable file. The
// crypter isn't asked: a protected token stays sealed until open_sealed_token (a plain one of an
// older file is the token at once). Nothing is written: the caller saves the repaired record
// when it suits it.
LauncherState read_state_sealed(const AppPaths& paths, const TokenCrypter& crypter);

// Puts the plain token of a sealed one in its place ("" when it doesn't open); nothing without one.
void open_sealed_token(LauncherState& state, const TokenCrypter& crypter);

// read_state_sealed with the token opened.
LauncherState read_state(const AppPaths& paths, const TokenCrypter& crypter);

// read_state, then the repaired record saved (a failed save leaves it in memory only).
LauncherState load_state(const AppPaths& paths, const TokenCrypter& crypter);

// The on-disk form: the protected token last as "auth_token_enc", never the plain one. A
// crypter with a vault stores the token there, or empties it when the record has none; a token
// still sealed is written as read, and the crypter isn't asked for it.
Json serialize_state(const LauncherState& state, const TokenCrypter& crypter);

// Writes the file atomically; throws std::filesystem::filesystem_error when it can't, and the
// previous file then stays as it was.
void save_state(const LauncherState& state, const AppPaths& paths, const TokenCrypter& crypter);

// Gives the members set since the last call their places after those already held, so the file
// lists members in the order they were first set. The store calls it after every change.
void place_new_members(LauncherState& state);

}  // namespace quillmar
