#include "net/failure_words.h"

#include <string_view>

#include "net/http_status_error.h"

namespace quillmar {

namespace {

std::string network_words(std::string_view kind) {
    namespace k = request_error_kind;
    if (kind == k::CONNECTION)
        return "нет связи с сервером";
    if (kind == k::CONNECT_TIMEOUT)
        return "сервер не ответил на подключение";
    if (kind == k::READ_TIMEOUT)
        return "сервер перестал отвечать";
    if (kind == k::DEADLINE)
        return "файл шёл слишком медленно";
    if (kind == k::BROKEN_BODY)
        return "соединение оборвалось";
    if (kind == k::SSL)
        return "не удалось установить защищённое соединение";
    if (kind == k::TOO_MANY_REDIRECTS)
        return "сервер перенаправлял слишком много раз";
    if (kind == k::INVALID_URL || kind == k::INSECURE_URL)
        return "недопустимый адрес файла";
    if (kind == k::TOO_LARGE)
        return "файл больше, чем должен быть";
    if (kind == k::CANCELLED)
        return "загрузка остановлена";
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
