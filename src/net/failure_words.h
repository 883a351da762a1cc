#pragma once

#include <exception>
#include <string>

namespace quillmar {

// What a player reads about one file that could not be brought, in a few Russian words ("сервер
// ответил ошибкой 500", "соединение оборвалось"): a failure of the network by its kind, a
// UserError by its own sentence, anything else as a file that could not be saved. The HTTP
// client's own text and the file's address are for the launcher's log, not for the player.
std::string failure_words(const std::exception_ptr& failure);

}  // namespace quillmar
