#include "net/failure_words.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/disk_space.h"
#include "net/http_status_error.h"

namespace quillmar {
namespace {

template <typename Error>
std::string words_for(const Error& error) {
    return failure_words(std::make_exception_ptr(error));
}

// A player reads Russian words for every way a file can fail to come, never the client's text.
TEST(FailureWords, EveryFailureReadsInTheLaunchersWords) {
    namespace k = request_error_kind;
    const std::pair<std::string, std::string> network[] = {
        {k::CONNECTION, "нет связи с сервером"},
        {k::READ_TIMEOUT, "сервер перестал отвечать"},
        {k::DEADLINE, "файл шёл слишком медленно"},
        {k::BROKEN_BODY, "соединение оборвалось"},
        {k::SSL, "не удалось установить защищённое соединение"},
        {k::OTHER, "ошибка сети"},
    };
    for (const auto& [kind, words] : network)
        EXPECT_EQ(words_for(RequestError(kind, "Operation timed out after 30000 milliseconds")), words)
            << kind;
    EXPECT_EQ(words_for(HttpStatusError(500, "https://api.quillmar.test/downloads/files/a.jar")),
              "сервер ответил ошибкой 500");
    EXPECT_EQ(words_for(UserError(DISK_FULL, ErrorKind::disk)), DISK_FULL);
    EXPECT_EQ(words_for(std::filesystem::filesystem_error("cannot write file",
                                                          std::error_code(5, std::generic_category()))),
              "не удалось сохранить файл");
}

}  // namespace
}  // namespace quillmar
