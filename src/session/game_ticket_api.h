#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "provision/game_ticket.h"
#include "session/context.h"

namespace quillmar {

inline constexpr std::string_view NO_LAUNCHER_SESSION = "Нет активной сессии лаунчера.";
inline constexpr std::string_view LAUNCHER_SESSION_EXPIRED = "Сессия истекла. Войди снова в лаунчер.";
inline constexpr std::string_view TICKET_NOT_ISSUED = "Не удалось выпустить игровой ticket.";
inline constexpr std::string_view INCOMPLETE_TICKET = "Сервер вернул неполный game-ticket.";
inline constexpr std::string_view TICKET_REFUSED = "Игровой ticket отклонён. Попробуй ещё раз.";
inline constexpr std::string_view NO_GAME_DEVICE_ID = "Сервер не вернул device_id для игры.";

// Fetches a game ticket with the launcher's token, has the server confirm it and writes it with
// the device id the server reports and the account's name (write_vexom_files). Throws UserError
// with the sentence to show (a 401 first drops the launcher's token from the state and saves it),
// RequestError on a network failure, std::filesystem::filesystem_error when the files can't be
// written. Nothing in the game folder changes until the server's answers are complete. Returns the
// ticket written.
std::string write_vexom_session(Context& ctx, const std::filesystem::path& game_dir);

}  // namespace quillmar
