#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmar {

// The authentication mod's public key (RSA 3072, PEM), from the build setting
// QUILLMAR_VEXOM_PUBLIC_KEY_FILE. The launcher only places it for the mod.
extern const std::string_view VEXOM_PUBLIC_KEY;

// Where the game side finds the ticket; the game's watcher removes it when the game ends.
std::filesystem::path vexom_session_path(const std::filesystem::path& game_dir);
std::filesystem::path vexom_public_key_path(const std::filesystem::path& game_dir);

// Writes a confirmed ticket with the device id the server reported and the account's name to the
// session file; places the mod's public key first unless a PEM public key is already there. The
// ticket is written last, readable by the current user alone (0600 in a 0700 folder; an
// owner-only DACL on Windows). Throws std::filesystem::filesystem_error when the files can't be
// written.
void write_vexom_files(const std::filesystem::path& game_dir, const std::string& ticket,
                       const std::string& device_id, const std::string& username);

// Removes the session file if it still holds `ticket`: a later launch in the same folder may have
// written its own, which its game still needs.
void remove_vexom_session(const std::filesystem::path& game_dir, const std::string& ticket);

}  // namespace quillmar
