#pragma once

#include "account/token_protection.h"
#include "core/json_rules.h"
#include "core/paths.h"
#include "settings/settings_schema.h"

namespace quillmar {

// The persisted record: a JSON object whose members keep the order in which they were first
// added. Members the launcher doesn't know ride along untouched.
using LauncherState = Json;

// Reads, repairs and migrates the state file; never fails on a missing or unreadable file. The
// returned record holds the plain token under "auth_token" when one was stored. Nothing is
// written: the caller saves the repaired record when it suits it.
LauncherState read_state(const AppPaths& paths, const TokenCrypter& crypter);

// read_state, then the repaired record saved (a failed save leaves it in memory only).
LauncherState load_state(const AppPaths& paths, const TokenCrypter& crypter);

// The on-disk form: no "auth_token", the protected token last as "auth_token_enc". A crypter
// with a vault stores the token there, or empties it when the record has none.
Json serialize_state(const LauncherState& state, const TokenCrypter& crypter);

// Writes the file atomically; throws std::filesystem::filesystem_error when it can't, and the
// previous file then stays as it was.
void save_state(const LauncherState& state, const AppPaths& paths, const TokenCrypter& crypter);

}  // namespace quillmar
