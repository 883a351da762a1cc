#include "net/failure_words.h"

#include <string_view>
#include <utility>

#include "net/http_status_error.h"

namespace quillmar {

namespace {

std::string network_words(std::string_view kind) {
    namespace k = request_error_kind;
    static constexpr std::pair<std::string_view, std::string_view> WORDS[] = {
        {k::CONNECTION, "нет связи с сервером"},
        {k::CONNECT_TIMEOUT, "сервер не ответил на подключение"},
        {k::READ_TIMEOUT, "сервер перестал отвечать"},
        {k::DEADLINE, "файл шёл слишком медленно"},
        {k::BROKEN_BODY, "соединение оборвалось"},
        {k::SSL, "не удалось установить защищённое соединение"},
        {k::TOO_MANY_REDIRECTS, "сервер перенаправлял слишком много раз"},
        {k::INVALID_URL, "недопустимый адрес файла"},
        {k::INSECURE_URL, "недопустимый адрес файла"},
        {k::TOO_LARGE, "файл больше, чем должен быть"},
        {k::CANCELLED, "загрузка остановлена"},
    };
    for (const auto& [name, words] : WORDS)
        if (kind == name)
            return std::string(words);
    return "ошибка сети";
}

}  // namespace

std::string failure_words(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const HttpStatusError& error) {
        return "сервер ответил ошибкой " + std::to_string(error.status());
    } catch (const RequestError& error) {
        return network_words(error.network_kind());
    } catch (const UserError& error) {
        return error.what();
    } catch (...) {
        return "не удалось сохранить файл";
    }
}

}  // namespace quillmar
