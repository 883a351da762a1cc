#pragma once

#include <filesystem>
#include <string_view>

#include "provision/context.h"

namespace quillmar {

// The authentication mod's public key (RSA 3072, PEM), from the build setting
// QUILLMAR_VEXOM_PUBLIC_KEY_FILE. The launcher only places it for the mod.
extern const std::string_view VEXOM_PUBLIC_KEY;

inline constexpr std::string_view NO_LAUNCHER_SESSION = "Нет активной сессии лаунчера.";
inline constexpr std::string_view LAUNCHER_SESSION_EXPIRED = "Сессия истекла. Войди снова в лаунчер.";
inline constexpr std::string_view TICKET_NOT_ISSUED = "Не удалось выпустить игровой ticket.";
inline constexpr std::string_view INCOMPLETE_TICKET = "Сервер вернул неполный game-ticket.";
inline constexpr std::string_view TICKET_REFUSED = "Игровой ticket отклонён. Попробуй ещё раз.";
inline constexpr std::string_view NO_GAME_DEVICE_ID = "Сервер не вернул device_id для игры.";

// Where the game side finds the ticket; the game's watcher removes it when the game ends.
std::filesystem::path vexom_session_path(const std::filesystem::path& game_dir);
std::filesystem::path vexom_public_key_path(const std::filesystem::path& game_dir);

// Fetches a game ticket with the launcher's token, has the server confirm it and writes it
// with the device id the server reports and the account's name to the session file; places the
// mod's public key unless a PEM public key is already there. The ticket is written last, readable
// by the current user alone (0600 in a 0700 folder; an owner-only DACL on Windows). Throws
// UserError with the sentence to show (a 401 first drops the launcher's token from the state and
// saves it), RequestError on a network failure, std::filesystem::filesystem_error when the files
// can't be written. Nothing in the game folder changes until the server's answers are complete.
// Returns the ticket written.
std::string write_vexom_session(Context& ctx, const std::filesystem::path& game_dir);

// Removes the session file if it still holds `ticket`: a later launch in the same folder may have
// written its own, which its game still needs.
void remove_vexom_session(const std::filesystem::path& game_dir, const std::string& ticket);

}  // namespace quillmar
